#include "TVmrRTFBase.h"

#include "SpellingEdits.h"
#include "TDlgSpelling.h"
#include "TEditCommand.h"
#include "TFormPreview.h"
#include "TFormSpellCheckCfg.h"
#include "TSpellHighlighter.h"
#include "TVmrApplication.h"
#include "common/Exception.h"
#include "common/Messages.h"
#include "printing/TReportPrinter.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/DocumentFiles.h"
#include "ui/TReportEditingCommands.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTextBlock>

namespace vmr::ui {

TVmrRTFBase::TVmrRTFBase(QWidget* parent) : TWPRichText(parent)
{
    FCommands = new TReportEditingCommands(*this, FRules);
    FCommands->OnPreview = [this] { Preview(); };
    OnBeforePasteImage = [this] {
        if (!FNoPasteImages)
            return true;
        common::ShowMsg(QStringLiteral("Pasting of images is not allowed. Please use insert the image as a "
                                       "\"linked\" file."),
            common::TMsgKind::Error);
        return false;
    };
}

TVmrRTFBase::~TVmrRTFBase() = default;

void TVmrRTFBase::Init(bool withSpellCheck)
{
    if (!parentWidget()) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(window) && window != this) {
                setParent(window);
                break;
            }
        hide();
        resize(1, 1);
    }
    FRules.FSecondPageMargins = {};
    FRules.FUseSecondPageMargins = false;
    FRules.FLastMeasuredPage = 0;
    ClearReport();
    SetModified(false);
    FCommands->FRevealCodes = false;
    FCommands->FFindStarted = false;
    FNoPasteImages = true;

    setReadOnly(false);
    SetLayoutMode(TLayoutMode::wplayNormal);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    reports::TPageHeader& header = Report().Header;
    header.Landscape = false;
    header.DefaultTabstop = 360;
    reports::SetQtIndentWidth(*document(), reports::TwipsToPoints(header.DefaultTabstop));
    Report().PrintParameter.RespectPhysicalMargins = true;
    SetProtectedTextColor(Qt::black);
    SetHiddenTextColor(Qt::red);

    SetViewMode(0, 0);
    if (withSpellCheck && !FSpellPathsSet)
        throw common::EVmrError(QStringLiteral("Init called before SetSpellCheckPaths!"));
    if (withSpellCheck)
        SetupSpellCheck();
    FCommands->FTabColumn = 0;
    FCommands->FAllTableIcons = false;
    if (FCommands->OnAllTableIcons)
        FCommands->OnAllTableIcons(false);
}

void TVmrRTFBase::ExecuteCommand(int command, bool& handled)
{
    switch (static_cast<TEditCommand>(command)) {
    case TEditCommand::SpellCheck:
        SpellCheck();
        handled = true;
        return;
    case TEditCommand::SpellOptions:
        SpellCheckOptions();
        handled = true;
        return;
    default:
        handled = FCommands->ExecuteCommand(command);
    }
}

void TVmrRTFBase::SetupSpellCheck()
{
    if (!FSpellChecker)
        FSpellChecker = std::make_unique<reports::TSpellChecker>();
    FSpellChecker->Setup(FSpellFolder1, FSpellFolder2, FSpellFilesFolder);
    if (!FSpellHighlighter)
        FSpellHighlighter = new TSpellHighlighter(*FSpellChecker, this);
    UpdateLiveSpelling();
    SetWordSplitting(FSpellChecker->Option(reports::TSpellOption::IgnoreDelimiter));
}

bool TVmrRTFBase::SpellingUnavailable() const
{
    if (FSpellChecker->HasDictionary())
        return false;
    common::ShowMsg(FSpellChecker->MissingDictionaryMessage(), 2);
    return true;
}

void TVmrRTFBase::UpdateLiveSpelling()
{
    if (!FSpellHighlighter)
        return;
    if (FSpellHighlighter->document() != document())
        FSpellHighlighter->setDocument(document());
    else
        FSpellHighlighter->rehighlight();
}

bool TVmrRTFBase::SpellCheck()
{
    if (!FSpellChecker)
        return true;
    if (SpellingUnavailable())
        return false;
    setReadOnly(false);
    try {
        TDlgSpelling dialog(*this, *FSpellChecker, this);
        const bool completed = dialog.Run();
        UpdateLiveSpelling();
        return completed;
    } catch (...) {
        common::ShowMsg(
            QStringLiteral("Spellcheck Error: ") + TVmrApplication::MessageOf(std::current_exception()), 1);
        return false;
    }
}

void TVmrRTFBase::SpellCheckOptions()
{
    if (!FSpellChecker || SpellingUnavailable())
        return;
    {
        TFormSpellCheckCfg form(*FSpellChecker, this);
        form.Load();
        form.exec();
    }
    UpdateLiveSpelling();
    SetWordSplitting(FSpellChecker->Option(reports::TSpellOption::IgnoreDelimiter));
}

void TVmrRTFBase::AddToDictionary(const QString& word)
{
    if (FSpellChecker->Option(reports::TSpellOption::ConfirmOnAdd)
        && !common::ConfirmYesNo(QStringLiteral("Add \"%1\" to the custom dictionary?").arg(word)))
        return;
    FSpellChecker->AddWord(word);
    UpdateLiveSpelling();
}

QMenu* TVmrRTFBase::CreateContextMenu(const QPoint& viewportPosition)
{
    QMenu* menu = createStandardContextMenu(viewportPosition);
    if (!FSpellHighlighter || !FSpellHighlighter->Active() || isReadOnly())
        return menu;
    UpdateLiveSpelling();
    QTextCursor word = WordAt(*document(), CursorAt(viewportPosition).position());
    const QString text = word.selectedText();
    if (text.isEmpty() || FSpellChecker->IsCorrect(text))
        return menu;
    QAction* before = menu->actions().value(0);
    const QStringList suggestions = FSpellChecker->Suggest(text).mid(0, 6);
    for (const QString& suggestion : suggestions) {
        auto* action = new QAction(suggestion, menu);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        connect(action, &QAction::triggered, this,
            [word, suggestion]() mutable { ReplaceWord(word, suggestion); });
        menu->insertAction(before, action);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(no suggestions)"), menu);
        none->setEnabled(false);
        menu->insertAction(before, none);
    }
    menu->insertSeparator(before);
    auto* ignore = new QAction(QStringLiteral("Ignore"), menu);
    connect(ignore, &QAction::triggered, this, [this, text] {
        FSpellChecker->IgnoreAll(text);
        UpdateLiveSpelling();
    });
    menu->insertAction(before, ignore);
    auto* add = new QAction(QStringLiteral("Add to dictionary"), menu);
    connect(add, &QAction::triggered, this, [this, text] { AddToDictionary(text); });
    menu->insertAction(before, add);
    menu->insertSeparator(before);
    return menu;
}

void TVmrRTFBase::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(CreateContextMenu(event->pos()));
    menu->exec(event->globalPos());
}

void TVmrRTFBase::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    TWPRichText::keyPressEvent(event);
    if (typed.size() != 1 || isReadOnly() || !FSpellChecker || !FSpellChecker->HasDictionary())
        return;
    const QChar c = typed.front();
    const QTextCursor cursor = textCursor();
    if (c == QLatin1Char('\r')) {
        const QTextBlock previous = cursor.block().previous();
        if (previous.isValid())
            AutoCorrectWordEndingAt(previous.position() + previous.length() - 1);
    } else if (c.isSpace() || (c.isPunct() && c != QLatin1Char('\'') && c != QLatin1Char('_'))) {
        AutoCorrectWordEndingAt(cursor.position() - 1);
    }
}

void TVmrRTFBase::AutoCorrectWordEndingAt(int position)
{
    QTextCursor word = WordAt(*document(), position);
    if (!word.hasSelection() || word.selectionEnd() != position)
        return;
    const QString replacement = FSpellChecker->AutoCorrection(word.selectedText());
    if (!replacement.isEmpty())
        ReplaceWord(word, replacement);
}

void TVmrRTFBase::SetSpellCheckPaths(
    const QString& folder1, const QString& folder2, const QString& filesFolder)
{
    FSpellFolder1 = folder1;
    FSpellFolder2 = folder2;
    FSpellFilesFolder = filesFolder;
    FSpellPathsSet = true;
}

void TVmrRTFBase::ClearReport()
{
    setReadOnly(false);
    ChangeReport([](reports::TReportDocument& report) { report.Clear(); });
    UpdateLiveSpelling();
    SetModified(true);
    GotoStart();
}

void TVmrRTFBase::GotoStart()
{
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
    viewport()->update();
}

void TVmrRTFBase::ApplyReportVariables()
{
    FRules.ApplyReportVariables(Report());
}

void TVmrRTFBase::SetDefaultFont(const QString& name, double size)
{
    FRules.SetDefaultFont(Report(), name, size);
}

void TVmrRTFBase::SetPageLayout(bool landscape, double left, double right, double top, double bottom,
    double header, double footer, double width, double height)
{
    setReadOnly(false);
    FRules.SetPageLayout(Report(), landscape, left, right, top, bottom, header, footer, width, height);
    // New page measures show only after the text is laid out again.
    ReformatAll();
}

void TVmrRTFBase::SetSecondPageMargins(double left, double right, double top, double bottom)
{
    FRules.SetSecondPageMargins(Report(), left, right, top, bottom);
    ReformatAll();
}

void TVmrRTFBase::LoadWithOptions(const QString& fileName, const QString& options, bool clearFirst)
{
    const QString chosen = options.isEmpty() ? QStringLiteral("RTF") : options;
    if (clearFirst) {
        ChangeReport([&](reports::TReportDocument& report) {
            reports::LoadDocumentFile(fileName, report, chosen, true);
        });
        UpdateLiveSpelling();
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw common::Exception(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    QTextCursor cursor = textCursor();
    reports::LoadDocument(file, Report(), chosen, &cursor);
    ReformatAll();
}

void TVmrRTFBase::SetModified(bool modified)
{
    Report().SetModified(modified);
}

void TVmrRTFBase::SetPaperBin(int which, const QString& name)
{
    printing::TReportPrinter::SetPaperBin(Report().PrintParameter, which, name);
}

QList<int> TVmrRTFBase::PrintPages(const reports::TPaginator& pages, int copies)
{
    return printing::TReportPrinter::PrintPages(pages, *Renderer(pages), Report().PrintParameter, copies);
}

void TVmrRTFBase::SetViewMode(int mode, int /*reserved*/)
{
    // Kept so that Preview() can return to this mode. The value is stored in 8 bits.
    FViewMode = static_cast<std::uint8_t>(mode);
    FCommands->SetViewMode(mode);
    // Off for all modes first; modes 3 to 5 turn it on again below. Object editing is on in mode 5
    // alone.
    SetShowInvisibleText(false);
    SetObjectEditing(mode == 5);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    switch (mode) {
    case 0:
    case 2:
        setReadOnly(true);
        setTabChangesFocus(true);
        SetCaretShown(false);
        SetSelectionEnabled(false);
        // The only difference between modes 0 and 2: 0 wraps in the word-wrap view, 2 uses the
        // normal layout.
        SetLayoutMode(mode == 0 ? TLayoutMode::wpWordWrapView : TLayoutMode::wplayNormal);
        SetProtectedTextColor(Qt::black);
        break;
    case 1:
        setReadOnly(true);
        setTabChangesFocus(true);
        SetCaretShown(true);
        SetSelectionEnabled(false);
        SetLayoutMode(TLayoutMode::wplayNormal);
        SetProtectedTextColor(QColor(0, 0, 128));
        break;
    case 3:
    case 4:
    case 5:
        setReadOnly(false);
        // Tab reaches the text in these modes; in the others it moves the focus to the next
        // widget.
        setTabChangesFocus(false);
        SetCaretShown(true);
        SetSelectionEnabled(true);
        SetLayoutMode(TLayoutMode::wplayFullLayout);
        SetShowInvisibleText(true);
        SetProtectedTextColor(QColor(0, 0, 128));
        break;
    case 6:
        setReadOnly(false);
        setTabChangesFocus(true);
        SetSelectionEnabled(true);
        SetLayoutMode(TLayoutMode::wplayFullLayout);
        Report().PrintParameter.RespectPhysicalMargins = true;
        SetProtectedTextColor(Qt::black);
        break;
    default:
        // An unknown mode keeps the previous read-only state, caret and layout, but is still
        // remembered and reformatted.
        break;
    }
    ReformatAll();
}

std::unique_ptr<reports::TPaginator> TVmrRTFBase::LayoutPages()
{
    // The options are asked for at each call, so pages made earlier do not follow later rule
    // changes; lay out again after an edit.
    return std::make_unique<reports::TPaginator>(Report(), FRules.LayoutOptions(Report()));
}

std::unique_ptr<reports::TPageRenderer> TVmrRTFBase::Renderer(const reports::TPaginator& pages) const
{
    auto renderer = std::make_unique<reports::TPageRenderer>(pages);
    renderer->SetWatermark(FRules.ShowWatermark, FRules.WatermarkFile);
    return renderer;
}

void TVmrRTFBase::Preview()
{
    // Read before the switch, because SetViewMode(6) overwrites FViewMode. From mode 3 the
    // sequence is 3, 6, 3.
    const int remembered = FViewMode;
    try {
        SetViewMode(6, 0);
        const auto pages = LayoutPages();
        ShowPreview(*pages);
    } catch (...) {
        // The old mode returns on failure too, before the exception travels on to the caller.
        SetViewMode(remembered, 0);
        throw;
    }
    SetViewMode(remembered, 0);
}

void TVmrRTFBase::ShowPreview(const reports::TPaginator& pages)
{
    const auto renderer = Renderer(pages);
    // The renderer is declared before the dialog and so is destroyed after it. exec() blocks until
    // the window closes, which keeps pages and renderer alive for as long as the dialog uses them.
    TFormPreview preview(pages, *renderer, OnPreviewPrint, this);
    preview.setWindowModality(Qt::ApplicationModal);
    preview.exec();
}

void TVmrRTFBase::SaveAs(const QString& fileName, int kind, const QString& format)
{
    // The rules get the report that UseReportInPoints() hands to the callback, not Report()
    // itself.
    UseReportInPoints(
        [&](reports::TReportDocument& report) { FRules.SaveAs(report, fileName, kind, format); });
}

void TVmrRTFBase::SetWordSplitting(bool /*on*/)
{
}

} // namespace vmr::ui
