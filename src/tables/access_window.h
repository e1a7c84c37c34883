#pragma once

#include "tables/table_window.h"

#include <string>
#include <vector>

namespace kt {

/// "Set Modbus TCP Master Access": the read and write rules of the active project
/// ("ModbusTCPM_SetAccess.xml"); a read rule is linked to a publish topic of
/// "MQTT_Set_Topic.xml".
///
/// Use: `if (w.loadDocument()) w.exec();` while a project is active.
class TFModbus_TCP_Master_Set_Access : public TableWindow {
    Q_OBJECT

public:
    TFModbus_TCP_Master_Set_Access(AppState& state, const TextTable& texts, Platform platform,
                                   RowClipboard& clipboard, QWidget* parent = nullptr);

    /// FormShow: reads the working mode, the publish topics and the document. A document that
    /// cannot be read whole (this one, or the topic document its links point into) is reported
    /// and false is returned: the window must not open then. Rows the grids cannot hold are
    /// named in a warning.
    bool loadDocument();

    /// Puts the texts of the text table on the window.
    void Set_Lang();

    int Working_Mode() const { return working_mode_; }
    /// The publish topics that read rules link to, in document order.
    const std::vector<std::string>& List_Publish_Topic() const { return topics_; }
    /// The publish topics, with those a change of this showing adds to the topic document.
    std::span<const std::string> linkedTopics() const override;

protected:
    QStringList listItems(const Column& column) const override;
    int deleteRowQuestion() const override { return 1561; }
    bool insertFirstColY() const override { return true; }

private:
    void Btn_OKClick();

    int working_mode_ = 0;
    std::vector<std::string> topics_;
    QStringList topic_items_;
    QStringList input_positions_;
    QStringList output_positions_;
};

} // namespace kt
