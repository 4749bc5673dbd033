#pragma once

#include "ui/TEditCommand.h"
#include "ui/TVmrRTF.h"

#include <QDialog>
#include <QList>
#include <exception>
#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabBar;
class QToolBar;
class QToolButton;

namespace vmr::data {
class TSitesTable;
}

namespace vmr::reports {
class TTableSiteRecords;
}

namespace vmr::server {
class TDictationPlayer;
}

namespace vmr::ui {

class TExceptionHandlerScope;
class TPageBreakMarks;
class TRuler;

// The report editor: one report file edited in its own report document and saved back.
// While it exists it handles the errors that escape its commands itself.
class TFormRTFEdit : public QDialog {
    Q_OBJECT

public:
    explicit TFormRTFEdit(QWidget* parent = nullptr);
    ~TFormRTFEdit() override;

    // The window that exists, nullptr when none.
    static TFormRTFEdit* FormRTFEdit();

    void SetFilePath(const QString& path) { FFilePath = path; }
    const QString& FilePath() const { return FFilePath; }
    bool Saved() const { return FSaved; }

    // Play Audio's request needs these; an empty job number leaves it unavailable.
    QString FServerAddress;
    QString FUser;
    QString FPassword;
    QString FDictationJob;
    // Plays what Play Audio fetched; the desktop's player unless replaced.
    void SetDictationPlayer(std::unique_ptr<server::TDictationPlayer> player);
    server::TDictationPlayer& DictationPlayer() { return *FPlayer; }

    int Zoom() const { return FZoom; }
    void SetZoom(int percent);

    // F2: saves the report to its file; false when that failed (the error is shown).
    bool Save();
    void SaveAndExit();
    void Exit();
    void PlayAudio();
    // Runs one editing command of a menu item, dropping "stay on top" around its dialog.
    void RunCommand(TEditCommand command);
    void HandleError(std::exception_ptr error);
    void SetStayOnTop(bool on);

    QMenuBar* MainMenu1;
    QToolBar* WPToolBar1;
    QToolBar* WPToolBar2;
    // The icons of both toolbar rows, the first row first, and the button of one.
    QList<QAction*> ToolBarActions() const;
    QWidget* ToolButton(QAction* action) const;
    TRuler* WPRuler1;
    QTabBar* TabSet1;
    QWidget* PanelBottom;
    QPushButton* BitBtnSave;
    QPushButton* BitBtnExit;
    QPushButton* ButtonPlayAudio;
    TVmrRTF* RTF;
    QLabel* lblStatus;

    QFontComboBox* cboFontName;
    QComboBox* cboFontSize;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actSave;
    QAction* actPlayAudio;
    QList<QAction*> FTableActions;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    QAction* AddCommand(
        QMenu* menu, const QString& caption, const QKeySequence& shortcut, TEditCommand command);
    void FirstShow();
    void UpdateToolBar();
    void ApplyZoom();
    void UpdateStatus();
    // With a site configured, the report gets the site's layout rules.
    void OpenSiteRules();

    QString FFilePath;
    bool FSaved = false;
    bool FShown = false;
    int FZoom = 100;
    QList<QKeySequence> FShortcuts;
    std::unique_ptr<TExceptionHandlerScope> FHandlerScope;
    TPageBreakMarks* FPageMarks = nullptr;
    std::unique_ptr<server::TDictationPlayer> FPlayer;
    std::unique_ptr<data::TSitesTable> FSites;
    std::unique_ptr<reports::TTableSiteRecords> FSiteRecords;
};

} // namespace vmr::ui
