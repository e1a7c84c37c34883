<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AcceptanceReport</name>
    <message>
        <source>The acceptance report cannot be made: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acceptance report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF document (*.pdf);;HTML page (*.html)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The acceptance report could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The acceptance report was saved as %1, but this computer has no program that opens it. Open it with %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a PDF viewer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddDevice</name>
    <message>
        <source>A device can be added only to whole tables, and a rule would be lost here: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tables cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Arrange</name>
    <message>
        <source>The arrays can be arranged only from whole tables, and a rule would be lost here: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tables cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GridMenu</name>
    <message>
        <source>Data map...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export table to CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import table from CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export table to workbook (.xlsx)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import table from workbook (.xlsx)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test read of this rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test read of all enabled rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poll all enabled rules every second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch the broker...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrange positions...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add device from register list...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::AddDeviceDialog</name>
    <message>
        <source>Add device from register list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a device from its register list: read rules and topics in one step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The value alone ($VALUE$)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A JSON object with value, unit and time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic: the classic notation (40001) when every address is written in it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As written: protocol addresses, the first register is 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Counted from 1: register 1 is protocol address 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish when the value changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read only: no set topics or write rules for writable values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slave ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Topic prefix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poll time (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gap (registers)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Addresses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish every (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Topic or rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register lists (*.csv *.xlsx);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The register list cannot be read; nothing can be added until every row reads:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the device&apos;s register list (CSV or .xlsx) and give its address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device cannot be added:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK adds the rows of this window&apos;s tables as one step, which Undo takes back; the rows of the other table window&apos;s document are written with this window&apos;s OK.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assumptions:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data map with the device:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::ArrangeDialog</name>
    <message>
        <source>Arrange positions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrange positions: no two rules fill the same bytes of the data arrays</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrange</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The arrays cannot be arranged:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working mode 0 (synchronous) has no data arrays: nothing to arrange.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No two rules fill the same bytes: nothing to arrange.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n move(s) part the rules that fill the same bytes, each with the topics that read them. Arrange moves the rules in this window as one step; the topics are written with its OK.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Note: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data map after the moves:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No findings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::DataMapView</name>
    <message>
        <source>Input array, byte %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output array, byte %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::DataMapWindow</name>
    <message>
        <source>topic document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>access document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data map: where the rules and topics meet in the gateway&apos;s data arrays</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>left out of the map: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No findings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl with the mouse wheel zooms around the pointer. A double click on a finding or on a bar leads to its row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save picture...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the data map picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SVG pictures (*.svg);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture could not be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data map needs the %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::ExchangeActions</name>
    <message>
        <source>CSV files (*.csv);;Workbooks (*.xlsx);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Workbooks (*.xlsx);;CSV files (*.csv);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table could not be exported: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table could not be imported: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was imported from %1; the table is as it was. Correct these places in the file and import it again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table was imported from %1. Check these places:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::FillSeriesDialog</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the bytes of the rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next topic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Series: the first selected row goes on into the rows below it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each row below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::FindBar</name>
    <message>
        <source>Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 cell matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cells match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No cell matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replaced in 1 cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replaced in %1 cells</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::GridModel</name>
    <message>
        <source>&quot;%1&quot; in row %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::ProbeDialog</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the selected results, or all of them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 s so far)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled after %1 s.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::ReportProgress</name>
    <message>
        <source>Making the acceptance report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acceptance report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gathering the facts of the project...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Laying out the pages...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing page %1 of %2...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TFBoot</name>
    <message>
        <source>Acceptance report...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the acceptance report of this hand-off as PDF or HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The updater &quot;%1&quot; could not be started: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update was not recorded in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 is not there, so the updater was not started.

Compile the project again with &quot;Update Device UDP&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file %1 is not there, so the updater was not started.

Place the firmware file in the folder %2 and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file %1 is not there, so the updater cannot transfer the firmware.

Hand over the configuration alone (bank1.bin and bank2.bin)?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TFParGen</name>
    <message>
        <source>Test connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect once to the MQTT broker with the settings shown, from this PC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to the MQTT broker %1 port %2 as &quot;%3&quot; (at most %4 s)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create the certificate folder %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file of that name is in the way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 could not be copied to %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TFTopicTemplate</name>
    <message>
        <source>The column &quot;%1&quot; takes only its own values: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TFVeltranoFirmWare</name>
    <message>
        <source>New Configuration from Bank Files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Configuration from the Example Plant...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be saved. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the bank1.bin of the image to make a configuration from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bank files (bank1.bin bank2.bin);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1

The configuration &quot;%2&quot; stays empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration &quot;%1&quot; was made from the image in %2; it compiles to the same bank files.

Not in the image, so set as for a new configuration:
%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project cannot be compiled:

%1

No bank file was written. Correct the project and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project fails a check:

%1

Compile it anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TLS files of the project may keep the gateway off its broker:

%1
The compile goes on.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TFWatch</name>
    <message>
        <source>Watch the gateway&apos;s topics on its broker now, to see that every configured topic arrives?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch the broker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch the broker: %1:%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter: topic, mnemonic, state, payload...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mnemonic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Topic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QoS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reaches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not subscribed by the gateway in this working mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send a test value...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test value:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the value in place of $VALUE$</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish topics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subscribe topics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acceptance report...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the acceptance report of the project with this watch as PDF or HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save log...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write every message so far to a CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End the connection and close the window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to the broker...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 topics live, %3 messages, MQTT %4; watching for %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The watch has ended. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The watch has ended: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log was not written: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log of %1 messages is in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A test value is still on its way; wait for its read-back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a subscribe topic first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1

Send this test value now? It can move a machine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project cannot be watched: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project has no publish topic to watch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last payload sent to the gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (+%2 retained)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(retained from before) %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TableEditing</name>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Series...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was pasted. These cells do not take the value given for them:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was filled. These cells do not take the value given for them:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was replaced. These cells do not take the value given for them:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row %1, %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was pasted. The change would make these rules fail the check of OK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was filled. The change would make these rules fail the check of OK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was replaced. The change would make these rules fail the check of OK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes one rectangular block of cells; the cells selected are not one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Rows in use: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrange positions</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TableNotices</name>
    <message>
        <source>1 row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 more than the table &quot;%3&quot; can show in this working mode (%4). OK will remove them from the document; Cancel keeps the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 read rule of %2 will then point at a different publish topic or at none: a read rule is linked to the position of its topic, and publish rows were deleted or inserted. Save anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 read rules of %2 will then point at a different publish topic or at none: a read rule is linked to the position of its topic, and publish rows were deleted or inserted. Save anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard the changes made in this window?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::TestReadActions</name>
    <message>
        <source>rule %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rule %1 &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The read table has no rule.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No read rule is enabled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current row of the read table holds no rule.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading 1 rule once, with the time-out of %2 ms...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading %1 rules once each, one device at a time, with the time-out of %2 ms...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled after %1 of 1 rule.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled after %1 of %2 rules.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled after %1 of 1 rule; not tried: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled after %1 of %2 rules; not tried: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poll the read rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the enabled rules every %1, one request at a time, with the time-out of %2 ms...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kt::WatchTableModel</name>
    <message>
        <source>Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since last</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mean interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mnemonic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Topic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last payload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>late</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>silent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not subscribed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not in the project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(retained from before) %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A topic under the project&apos;s first level that no row of the project expects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no change seen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
