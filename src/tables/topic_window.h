#pragma once

#include "tables/table_window.h"

#include <string>
#include <vector>

class QCheckBox;

namespace kt {

class TFTopicTemplate;

/// "Set MQTT Topics": the publish and subscribe tables of the active project
/// ("MQTT_Set_Topic.xml"), with the columns of its working mode.
///
/// Use: `if (w.loadDocument()) w.exec();` while a project is active.
class TFMQTT_Set_Topic : public TableWindow {
    Q_OBJECT

public:
    TFMQTT_Set_Topic(AppState& state, const TextTable& texts, Platform platform, RowClipboard& clipboard,
                     QWidget* parent = nullptr);

    /// The window that edits one cell on a double click.
    void setTemplateWindow(TFTopicTemplate* window) { template_window_ = window; }

    /// FormShow: reads the working mode and loads the document into the grids. A document that
    /// cannot be read whole is reported and false is returned: the window must not open then,
    /// so that OK can never save part of it. Rows the grids cannot hold are named in a warning.
    bool loadDocument();

    /// Puts the texts of the text table on the window.
    void Set_Lang();

    int Working_Mode() const { return working_mode_; }

    /// ACG_MQTT_DblClickCell: `page` 0 publish, 1 subscribe; row 0 is the header (its sizing is
    /// the grid's). Opens the template window for the current cell where the working mode lets
    /// it; true when it did.
    bool ACG_MQTT_DblClickCell(int page, int row, int column);

    /// Show_Form_Topic: edits the cell in the template window; true when one was shown.
    bool Show_Form_Topic(int page, int row, int column);

protected:
    int deleteRowQuestion() const override { return 723; }
    bool insertFirstColY() const override { return false; }
    void rowsMoved(int page) override;
    bool extraChanged() const override;

private:
    void Btn_OKClick();
    bool opensTemplate(int page, int column) const;
    /// True when the links of the access rules may be shifted, or the user accepts that.
    bool linksAccepted();

    TFTopicTemplate* template_window_ = nullptr;
    QCheckBox* CB_Allow_CR_LF = nullptr;
    int working_mode_ = 0;
    bool loaded_allow_cr_lf_ = false;
    std::vector<std::string> listed_topics_; ///< publish topics of the document when it was loaded
    bool publish_rows_moved_ = false;        ///< a Delete or Insert Row or an import in the publish table
};

} // namespace kt
