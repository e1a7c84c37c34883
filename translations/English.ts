<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
</TS>
