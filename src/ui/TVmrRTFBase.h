#pragma once

#include "TWPRichText.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentProperties.h"
#include "reports/render/TPageRenderer.h"
#include "reports/render/TReportRules.h"
#include "reports/spelling/TSpellChecker.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace vmr::ui {

class TReportEditingCommands;
class TSpellHighlighter;

// The report document: the word-processing component with the product's rules. Shown, it
// is the editor's component; created in code and Init'ed without a parent, it is the
// hidden engine that prints and previews.
class TVmrRTFBase : public TWPRichText {
    Q_OBJECT
    Q_PROPERTY(QString DefaultFontName READ DefaultFontName WRITE SetDefaultFontName)
    Q_PROPERTY(double DefaultFontSize READ DefaultFontSize WRITE SetDefaultFontSize)
    Q_PROPERTY(QString ImagesPath READ ImagesPath WRITE SetImagesPath)
    Q_PROPERTY(bool NoPasteImages READ NoPasteImages WRITE SetNoPasteImages)
    Q_PROPERTY(QString WatermarkFile READ WatermarkFile WRITE SetWatermarkFile)
    Q_PROPERTY(bool ShowWatermark READ ShowWatermark WRITE SetShowWatermark)

public:
    explicit TVmrRTFBase(QWidget* parent = nullptr);
    ~TVmrRTFBase() override;

    virtual void Init(bool withSpellCheck);
    // Editing commands; this class handles none of them yet.
    virtual void ExecuteCommand(int command, bool& handled);
    // The editing commands, markers and key handling, with their state.
    TReportEditingCommands& Commands() { return *FCommands; }
    // Modal preview of the pages as they print; the view mode returns afterwards.
    virtual void Preview();
    // kind: 0 RTF, 1 HTML, 2 and 3 fixed-width plain text, 4 PDF.
    virtual void SaveAs(const QString& fileName, int kind, const QString& format);
    virtual void SetWordSplitting(bool on);
    // 0 to 6; 3 is the editor's mode, 6 the print and preview mode.
    virtual void SetViewMode(int mode, int reserved);

    void SetSpellCheckPaths(const QString& folder1, const QString& folder2, const QString& filesFolder);
    // Set up by Init with spell checking; nullptr otherwise.
    reports::TSpellChecker* SpellChecker() const { return FSpellChecker.get(); }
    // Command 600: the spelling dialog over the selection, else the whole text. True when the
    // check ran to its end, and without spell checking set up.
    bool SpellCheck();
    // Command 603: the options window; the word splitting follows its delimiter option.
    void SpellCheckOptions();
    // The editing menu at a viewport point; over a word the live check underlines, its
    // suggestions, "Ignore" and "Add to dictionary" come first.
    QMenu* CreateContextMenu(const QPoint& viewportPosition);
    void ClearReport();
    void GotoStart();
    void ApplyReportVariables();
    void SetDefaultFont(const QString& name, double size);
    void SetPageLayout(bool landscape, double left, double right, double top, double bottom, double header,
        double footer, double width, double height);
    void SetSecondPageMargins(double left, double right, double top, double bottom);
    // options: a reader option string, empty = "RTF".
    void LoadWithOptions(const QString& fileName, const QString& options, bool clearFirst);
    void SetModified(bool modified);
    // which 1: the tray of page 1, else of the other pages; by the current printer's tray
    // names. Raises "Invalid paper bin: " listing the trays.
    void SetPaperBin(int which, const QString& name);
    // The laid-out pages to the current printer, named by the print title, copies times (0
    // counts as 1, below 0 nothing). Returns the CUPS job ids.
    QList<int> PrintPages(const reports::TPaginator& pages, int copies);

    // The pages as they print and preview (hidden text left out, second-page margins).
    std::unique_ptr<reports::TPaginator> LayoutPages();
    // Paints the laid-out pages with this document's watermark.
    std::unique_ptr<reports::TPageRenderer> Renderer(const reports::TPaginator& pages) const;
    // The preview's Print button; without it the preview has none.
    std::function<QString(const reports::TPaginator&)> OnPreviewPrint;

    QString DefaultFontName() const { return FRules.DefaultFontName; }
    void SetDefaultFontName(const QString& name) { FRules.DefaultFontName = name; }
    double DefaultFontSize() const { return FRules.DefaultFontSize; }
    void SetDefaultFontSize(double size) { FRules.DefaultFontSize = size; }
    QString ImagesPath() const { return FRules.ImagesPath; }
    void SetImagesPath(const QString& path) { FRules.ImagesPath = path; }
    bool NoPasteImages() const { return FNoPasteImages; }
    void SetNoPasteImages(bool on) { FNoPasteImages = on; }
    QString WatermarkFile() const { return FRules.WatermarkFile; }
    void SetWatermarkFile(const QString& file) { FRules.WatermarkFile = file; }
    bool ShowWatermark() const { return FRules.ShowWatermark; }
    void SetShowWatermark(bool show) { FRules.ShowWatermark = show; }

    std::uint8_t ViewMode() const { return FViewMode; }
    const reports::TReportRules& Rules() const { return FRules; }

protected:
    // Shows the preview window modally.
    virtual void ShowPreview(const reports::TPaginator& pages);
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    reports::TReportRules FRules;
    // Owned as a child; FRevealCodes, FIndentTabs, FFindStarted, FAllTableIcons,
    // FStopParagraphRun and FTabColumn are its fields.
    TReportEditingCommands* FCommands = nullptr;
    std::uint8_t FViewMode = 0;
    QString FSpellFolder1;
    QString FSpellFolder2;
    QString FSpellFilesFolder;
    bool FNoPasteImages = true;

private:
    void SetupSpellCheck();
    // Says so and returns true when spell checking is set up without a dictionary.
    bool SpellingUnavailable() const;
    // Follows a replaced body and the checker's options.
    void UpdateLiveSpelling();
    void AutoCorrectWordEndingAt(int position);
    void AddToDictionary(const QString& word);

    bool FSpellPathsSet = false;
    std::unique_ptr<reports::TSpellChecker> FSpellChecker;
    TSpellHighlighter* FSpellHighlighter = nullptr;
};

} // namespace vmr::ui
