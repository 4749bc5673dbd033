#pragma once

#include "reports/site/TSiteLayout.h"
#include "ui/TVmrRTFBase.h"

#include <QSet>

namespace vmr::server {
class TDictationPlayer;
}

namespace vmr::ui {

// The report document with a site's layout rules: page set-up, fonts, fit to page,
// incomplete markers, site pictures, order and exam lines, and plain text through the
// external converter. Without site records it behaves as the base class wherever the rules
// need a site.
class TVmrRTF : public TVmrRTFBase {
    Q_OBJECT

public:
    explicit TVmrRTF(QWidget* parent = nullptr);

    void ExecuteCommand(int command, bool& handled) override;
    void SaveAs(const QString& fileName, int kind, const QString& format) override;
    void SetWordSplitting(bool on) override;
    // Mode 6 applies the site's print layout; mode 7 prints headers and footers on every page.
    void SetViewMode(int mode, int reserved) override;

    void SetSiteRecords(reports::TSiteRecords* records) { FLayout.SetRecords(records); }
    void SetDictationPlayer(server::TDictationPlayer* player) { FLayout.SetPlayer(player); }
    reports::TSiteLayout& SiteLayout() { return FLayout; }

    // Command 114; the second form leaves the dictation player where it is.
    void FindNextIncMarker(bool positionPlayer);
    bool IsWordDelimiter(QChar c) const { return FWordDelimiters.contains(c); }

protected:
    // The open dialog of commands 204 and 205; an empty name when cancelled.
    virtual QString ChooseFile(const QString& title, const QString& folder, const QString& filter);

private:
    void RunSiteCommand(int command);
    void FitToPage();
    void InsertSiteFolderPicture();
    void InsertFile();
    void InsertText(const QString& text);

    reports::TSiteLayout FLayout;
    QSet<QChar> FWordDelimiters;
};

} // namespace vmr::ui
