/*
 * Builds and runs the report editing window around one TVmrRTF component. The constructor creates
 * the controls and wires them; the report at FFilePath is loaded on the first show, so the path
 * must be set before then. Numbered menu and tool bar commands go through RunCommand to the
 * component, after which UpdateToolBar and UpdateStatus read the state back from it. Closing runs
 * through done(), which asks about unsaved changes and stores the window placement and zoom.
 * Errors caught in these methods end in HandleError, which lowers the window so that the message
 * can be seen.
 */
#include "ui/TFormRTFEdit.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/StartupSettings.h"
#include "data/DatabaseConnection.h"
#include "data/SiteTables.h"
#include "data/TSitesTable.h"
#include "reports/model/DocumentProperties.h"
#include "reports/site/TTableSiteRecords.h"
#include "server/THTTPClientLib.h"
#include "ui/Icons.h"
#include "ui/TDesktopDictationPlayer.h"
#include "ui/TExceptionHandlerScope.h"
#include "ui/TPageBreakMarks.h"
#include "ui/TReportEditingCommands.h"
#include "ui/TRuler.h"
#include "ui/TVmrApplication.h"
#include "ui/WindowPlacement.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace vmr::ui {

namespace {

// Points to the editor constructed last. The constructor sets it and the destructor clears it, but
// only while it still points to the window being destroyed.
TFormRTFEdit* gFormRTFEdit = nullptr;

// The user ini section that holds both the window placement and the zoom; FirstShow reads it and
// done() writes it.
const QString Section = QStringLiteral("rtfedit");

// The commands whose dialog must be able to come in front of the editor.
bool OpensDialog(TEditCommand command)
{
    // RunCommand takes the window off the top for the commands listed here. A new command that
    // opens a dialog belongs in this list, or its dialog can end up hidden behind the editor.
    switch (command) {
    case TEditCommand::Find:
    case TEditCommand::Replace:
    case TEditCommand::PageProperties:
    case TEditCommand::Symbol:
    case TEditCommand::ParagraphProperties:
    case TEditCommand::Borders:
    case TEditCommand::ParagraphTabStops:
    case TEditCommand::CreateTable:
    case TEditCommand::SpellCheck:
    case TEditCommand::SpellOptions:
        return true;
    default:
        return false;
    }
}

// The icon theme's symbolic icon, else a glyph drawn in the window's text colour.
QIcon ToolIcon(const QString& themeName, const QString& glyph, const QFont& font = QFont())
{
    // Tries the symbolic name before the plain one, for example "edit-undo-symbolic", then
    // "edit-undo". An empty theme name matches neither, so callers pass one to get the glyph at
    // once.
    for (const QString& name : {themeName + QStringLiteral("-symbolic"), themeName}) {
        if (!themeName.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return GlyphIcon(glyph, font);
}

// Four lines aligned as a paragraph would be.
QIcon AlignIcon(Qt::Alignment alignment)
{
    // The lines lie between x 4 and 28 of a 32 pixel square, at y 7, 13, 19 and 25. The second
    // line is 16 wide: left-aligned it starts at 4, centred at 16 - 8 = 8, right-aligned at 28 -
    // 16 = 12. Justified lines all take the full 24.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 2.5));
    const int widths[] = {24, 16, 24, 12};
    for (int i = 0; i < 4; ++i) {
        const int width = alignment == Qt::AlignJustify ? 24 : widths[i];
        int left = 4;
        if (alignment == Qt::AlignHCenter)
            left = 16 - width / 2;
        else if (alignment == Qt::AlignRight)
            left = 28 - width;
        const int y = 7 + i * 6;
        painter.drawLine(left, y, left + width, y);
    }
    return QIcon(pixmap);
}

QFont Styled(bool bold, bool italic, bool underline)
{
    QFont font(QStringLiteral("Serif"));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

} // namespace

// The order matters: the component comes first because the page marks, ruler, menus and tool bars
// all refer to it, and the layout comes after every control it places. No report is loaded here;
// that waits for FirstShow.
TFormRTFEdit::TFormRTFEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormRTFEdit"));
    setWindowTitle(QStringLiteral("RTF Edit"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(782, 503);
    gFormRTFEdit = this;

    RTF = new TVmrRTF(this);
    RTF->setObjectName(QStringLiteral("RTF"));
    // The report is checked before it goes out: the user's spelling files live with the
    // user's settings, the dictionaries come from the system.
    RTF->SetSpellCheckPaths(QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
        common::AppDataFolder(QStringLiteral("velmora")));
    try {
        // Init(true) asks for spell checking and may throw. The user is then told why, and the
        // second Init(false) still gives a working editor without it.
        RTF->Init(true);
    } catch (...) {
        common::ShowMsg(QStringLiteral("Spell checking is not available: ")
                + TVmrApplication::MessageOf(std::current_exception()),
            2);
        RTF->Init(false);
    }
    RTF->Report().PrintParameter.PrintHeaderFooter = reports::TPrintHeaderFooter::wprNever;
    // Lets eventFilter see the component's key events before the component does, which the menu
    // shortcuts depend on.
    RTF->installEventFilter(this);
    RTF->setFrameShape(QFrame::NoFrame);
    // The component's margins show as part of the sheet.
    QPalette sheet = RTF->palette();
    sheet.setColor(QPalette::Window, sheet.color(QPalette::Base));
    RTF->setPalette(sheet);
    RTF->setBackgroundRole(QPalette::Base);
    RTF->setAutoFillBackground(true);
    // The marks keep a reference to the component; ApplyZoom tells them to update whenever the
    // zoom or page size changes.
    FPageMarks = new TPageBreakMarks(*RTF);

    CreateMenus();
    CreateToolBar();
    WPRuler1 = new TRuler(*RTF, this);

    auto* desk = new QWidget(this);
    desk->setObjectName(QStringLiteral("Desk"));
    desk->setBackgroundRole(QPalette::Mid);
    desk->setAutoFillBackground(true);
    auto* deskLayout = new QHBoxLayout(desk);
    deskLayout->setContentsMargins(0, 0, 0, 0);
    // The component's stretch of 100 against 1 on each side gives it nearly all the width until it
    // reaches the maximum set in ApplyZoom. What is left over then goes to the two sides equally,
    // which centres the sheet on the desk.
    deskLayout->addStretch(1);
    deskLayout->addWidget(RTF, 100);
    deskLayout->addStretch(1);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setDrawBase(false);
    TabSet1->setExpanding(false);
    TabSet1->setFocusPolicy(Qt::NoFocus);
    TabSet1->addTab(QStringLiteral("Body"));
    TabSet1->addTab(QStringLiteral("Header"));
    TabSet1->addTab(QStringLiteral("Footer"));
    TabSet1->setCurrentIndex(0);
    // Both signals are needed: a click on the tab that is already current changes nothing and so
    // emits no currentChanged, yet the focus must still return to the text.
    connect(TabSet1, &QTabBar::tabBarClicked, this, [this] { RTF->setFocus(); });
    connect(TabSet1, &QTabBar::currentChanged, this, [this] { RTF->setFocus(); });

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    lblStatus = new QLabel(PanelBottom);
    lblStatus->setObjectName(QStringLiteral("Panel1"));
    lblStatus->setForegroundRole(QPalette::PlaceholderText);
    BitBtnSave = new QPushButton(QStringLiteral("&Save and Exit (F10)"), PanelBottom);
    BitBtnSave->setObjectName(QStringLiteral("BitBtnSave"));
    BitBtnSave->setIcon(ToolIcon(QStringLiteral("document-save"), QStringLiteral("\u2714")));
    // Save is the button Enter presses when the focused control does not use the key itself.
    // Auto-default is off on all three buttons, since an auto-default button would take over that
    // role on receiving the focus.
    BitBtnSave->setDefault(true);
    BitBtnSave->setAutoDefault(false);
    BitBtnExit = new QPushButton(QStringLiteral("E&xit"), PanelBottom);
    BitBtnExit->setObjectName(QStringLiteral("BitBtnExit"));
    BitBtnExit->setAutoDefault(false);
    ButtonPlayAudio = new QPushButton(QStringLiteral("Play Audio (F12)"), PanelBottom);
    ButtonPlayAudio->setObjectName(QStringLiteral("ButtonPlayAudio"));
    ButtonPlayAudio->setIcon(ToolIcon(QStringLiteral("media-playback-start"), QStringLiteral("\u25b6")));
    ButtonPlayAudio->setAutoDefault(false);
    // Without focus of its own, the button can be clicked in the middle of typing and the cursor
    // stays in the text.
    ButtonPlayAudio->setFocusPolicy(Qt::NoFocus);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormRTFEdit::SaveAndExit);
    connect(BitBtnExit, &QPushButton::clicked, this, &TFormRTFEdit::Exit);
    connect(ButtonPlayAudio, &QPushButton::clicked, this, &TFormRTFEdit::PlayAudio);
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addWidget(ButtonPlayAudio);
    bottom->addSpacing(12);
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(BitBtnSave);
    bottom->addWidget(BitBtnExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A QDialog has no menu bar area as QMainWindow has; the layout reserves the space above its
    // first widget instead.
    layout->setMenuBar(MainMenu1);
    layout->addWidget(WPToolBar1);
    layout->addWidget(WPToolBar2);
    layout->addWidget(WPRuler1);
    layout->addWidget(desk, 1);
    layout->addWidget(TabSet1);
    layout->addWidget(PanelBottom);

    // Escape closes the window from anywhere in it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TFormRTFEdit::Exit);

    // Moving the cursor or changing the format refreshes the buttons, while a change of text
    // refreshes just the status line with its Modified mark.
    connect(RTF, &QTextEdit::cursorPositionChanged, this, &TFormRTFEdit::UpdateToolBar);
    connect(RTF, &QTextEdit::currentCharFormatChanged, this, &TFormRTFEdit::UpdateToolBar);
    connect(RTF, &QTextEdit::textChanged, this, &TFormRTFEdit::UpdateStatus);

    // The window owns the player and the component gets a plain pointer, so whoever replaces
    // FPlayer must also pass the new pointer on, as SetDictationPlayer does.
    FPlayer = std::make_unique<TDesktopDictationPlayer>();
    RTF->SetDictationPlayer(FPlayer.get());
    OpenSiteRules();
    // From here on the scope can hand errors to HandleError. It is set up last, when every control
    // that HandleError and its callers touch exists.
    FHandlerScope
        = std::make_unique<TExceptionHandlerScope>([this](std::exception_ptr error) { HandleError(error); });
}

TFormRTFEdit::~TFormRTFEdit()
{
    // The component tells of its last changes while it goes, after this window has gone.
    disconnect(RTF, nullptr, this, nullptr);
    // Released before the members are destroyed, so that no error is handed to a window that is
    // partly gone.
    FHandlerScope.reset();
    if (gFormRTFEdit == this)
        gFormRTFEdit = nullptr;
}

// Returns null before the first editor is constructed and after the one constructed last has been
// destroyed.
TFormRTFEdit* TFormRTFEdit::FormRTFEdit()
{
    return gFormRTFEdit;
}

// Adds a menu entry that runs the numbered command. A shortcut is also recorded in FShortcuts,
// because eventFilter withholds just the keys in that list from the text component; a shortcut set
// elsewhere without being recorded can be swallowed by the text.
QAction* TFormRTFEdit::AddCommand(
    QMenu* menu, const QString& caption, const QKeySequence& shortcut, TEditCommand command)
{
    QAction* action = menu->addAction(caption);
    action->setData(static_cast<int>(command));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        FShortcuts.append(shortcut);
    }
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    return action;
}

// Fills the menu bar and, with it, FShortcuts. The File entries call the window's own slots, while
// the other menus send numbered commands through AddCommand.
void TFormRTFEdit::CreateMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    actSave = file->addAction(QStringLiteral("&Save"));
    actSave->setShortcut(Qt::Key_F2);
    actSave->setStatusTip(
        QStringLiteral("Stores the current report in the database after doing a spell check"));
    actSave->setToolTip(actSave->statusTip());
    connect(actSave, &QAction::triggered, this, &TFormRTFEdit::Save);
    QAction* saveExit = file->addAction(QStringLiteral("Save and Exit"));
    saveExit->setShortcut(Qt::Key_F10);
    connect(saveExit, &QAction::triggered, this, &TFormRTFEdit::SaveAndExit);
    actPlayAudio = file->addAction(QStringLiteral("Play Audio"));
    actPlayAudio->setShortcut(Qt::Key_F12);
    connect(actPlayAudio, &QAction::triggered, this, &TFormRTFEdit::PlayAudio);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, &TFormRTFEdit::Exit);
    // These three actions bypass AddCommand, so their keys F2, F10 and F12 are recorded here. Exit
    // has no key of its own in the menu; the constructor's Escape shortcut covers it.
    for (QAction* action : {actSave, saveExit, actPlayAudio}) {
        action->setShortcutContext(Qt::WindowShortcut);
        FShortcuts.append(action->shortcut());
    }

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    AddCommand(edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), TEditCommand::Undo);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), TEditCommand::Cut);
    AddCommand(edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), TEditCommand::Copy);
    AddCommand(edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), TEditCommand::Paste);
    // No shortcut is given, so Ctrl+A is not in FShortcuts and stays with the text component,
    // which handles it as any QTextEdit does.
    AddCommand(edit, QStringLiteral("Select All"), QKeySequence(), TEditCommand::SelectAll);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("&Reveal Codes"), QKeySequence(Qt::Key_F11), TEditCommand::RevealCodes);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("&Spelling..."), QKeySequence(Qt::Key_F7), TEditCommand::SpellCheck);
    AddCommand(edit, QStringLiteral("Spelling &Options..."), QKeySequence(), TEditCommand::SpellOptions);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("Convert selection to uppercase"), QKeySequence(Qt::CTRL | Qt::Key_Up),
        TEditCommand::UpperCase);
    AddCommand(edit, QStringLiteral("Convert selection to lowercase"), QKeySequence(Qt::CTRL | Qt::Key_Down),
        TEditCommand::LowerCase);

    QMenu* insert = MainMenu1->addMenu(QStringLiteral("&Insert"));
    // Ctrl+P inserts a page break here rather than printing, and Ctrl+Y below opens the symbol
    // command rather than redoing. Both win over the component's own use of the keys through
    // eventFilter.
    AddCommand(
        insert, QStringLiteral("&Page Break"), QKeySequence(Qt::CTRL | Qt::Key_P), TEditCommand::PageBreak);
    AddCommand(insert, QStringLiteral("S&ymbol"), QKeySequence(Qt::CTRL | Qt::Key_Y), TEditCommand::Symbol);
    AddCommand(insert, QStringLiteral("Non-breakable Space"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space), TEditCommand::NonBreakingSpace);

    QMenu* text = MainMenu1->addMenu(QStringLiteral("Te&xt"));
    AddCommand(text, QStringLiteral("&Normal"), QKeySequence(Qt::CTRL | Qt::Key_N), TEditCommand::Normal);
    AddCommand(text, QStringLiteral("&Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), TEditCommand::Bold);
    AddCommand(
        text, QStringLiteral("&Underline"), QKeySequence(Qt::CTRL | Qt::Key_U), TEditCommand::Underline);
    AddCommand(text, QStringLiteral("&Italics"), QKeySequence(Qt::CTRL | Qt::Key_I), TEditCommand::Italic);

    QMenu* paragraph = MainMenu1->addMenu(QStringLiteral("&Paragraph"));
    AddCommand(
        paragraph, QStringLiteral("&Left"), QKeySequence(Qt::CTRL | Qt::Key_L), TEditCommand::AlignLeft);
    AddCommand(
        paragraph, QStringLiteral("&Center"), QKeySequence(Qt::CTRL | Qt::Key_E), TEditCommand::Centre);
    AddCommand(
        paragraph, QStringLiteral("&Right"), QKeySequence(Qt::CTRL | Qt::Key_R), TEditCommand::AlignRight);
    AddCommand(paragraph, QStringLiteral("Block &Justify"), QKeySequence(Qt::CTRL | Qt::Key_J),
        TEditCommand::Justify);
    paragraph->addSeparator();
    AddCommand(paragraph, QStringLiteral("&Indent (+)"), QKeySequence(Qt::CTRL | Qt::Key_M),
        TEditCommand::IndentMore);
    AddCommand(paragraph, QStringLiteral("Indent (-)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
        TEditCommand::IndentLess);
    AddCommand(paragraph, QStringLiteral("&Hanging Indent (+)"), QKeySequence(Qt::Key_F4),
        TEditCommand::HangingIndentMore);
    AddCommand(paragraph, QStringLiteral("Hanging Indent (-)"), QKeySequence(Qt::SHIFT | Qt::Key_F4),
        TEditCommand::HangingIndentLess);
    AddCommand(paragraph, QStringLiteral("Rese&t"), QKeySequence(Qt::CTRL | Qt::Key_T),
        TEditCommand::ResetParagraphs);
    paragraph->addSeparator();
    AddCommand(paragraph, QStringLiteral("&Properties"), QKeySequence(), TEditCommand::ParagraphProperties);
    AddCommand(paragraph, QStringLiteral("&Borders"), QKeySequence(), TEditCommand::Borders);
    AddCommand(paragraph, QStringLiteral("Tab Stops"), QKeySequence(), TEditCommand::ParagraphTabStops);

    QMenu* table = MainMenu1->addMenu(QStringLiteral("T&able"));
    AddCommand(table, QStringLiteral("Create &Table"), QKeySequence(), TEditCommand::CreateTable);
    AddCommand(table, QStringLiteral("D&elete Table"), QKeySequence(), TEditCommand::DeleteTable);
    AddCommand(table, QStringLiteral("Add &Row"), QKeySequence(), TEditCommand::AddRow);
    AddCommand(table, QStringLiteral("&Delete Row"), QKeySequence(), TEditCommand::DeleteRow);
    AddCommand(table, QStringLiteral("Add &Column"), QKeySequence(), TEditCommand::AddColumn);
    AddCommand(table, QStringLiteral("Delete Colu&mn"), QKeySequence(), TEditCommand::DeleteColumn);
}

// Fills the two bars in the order the icons appear. Each action carries either a command number as
// its data or a named property, and UpdateToolBar uses these to find which buttons to check.
void TFormRTFEdit::CreateToolBar()
{
    // Two rows, so that every icon shows at the window's default width: text and
    // characters above, paragraphs, lists, zoom and tables below.
    const auto makeBar = [this](const char* name) {
        auto* toolBar = new QToolBar(this);
        toolBar->setObjectName(QLatin1String(name));
        toolBar->setIconSize(QSize(18, 18));
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBar->setMovable(false);
        // 20 pixels between the icon groups.
        toolBar->setStyleSheet(QStringLiteral("QToolBar::separator { width: 20px; }"));
        return toolBar;
    };
    WPToolBar1 = makeBar("WPToolBar1");
    WPToolBar2 = makeBar("WPToolBar2");
    // The helper lambdas below capture this variable by reference, so assigning WPToolBar2 to it
    // further down sends every later icon to the second row.
    QToolBar* bar = WPToolBar1;
    auto command
        = [this, &bar](const QIcon& icon, const QString& tip, TEditCommand number, bool checkable = false) {
              QAction* action = bar->addAction(icon, tip);
              action->setCheckable(checkable);
              action->setData(static_cast<int>(number));
              // Captures the number by value and leaves out the local bar variable, which no
              // longer exists when the user clicks.
              connect(action, &QAction::triggered, this, [this, number] { RunCommand(number); });
              return action;
          };

    command(ToolIcon(QStringLiteral("edit-undo"), QStringLiteral("\u21b6")), QStringLiteral("Undo"),
        TEditCommand::Undo);
    command(ToolIcon(QStringLiteral("edit-cut"), QStringLiteral("\u2702")), QStringLiteral("Cut"),
        TEditCommand::Cut);
    command(ToolIcon(QStringLiteral("edit-copy"), QStringLiteral("\u2750")), QStringLiteral("Copy"),
        TEditCommand::Copy);
    command(ToolIcon(QStringLiteral("edit-paste"), QStringLiteral("\u2398")), QStringLiteral("Paste"),
        TEditCommand::Paste);
    command(ToolIcon(QStringLiteral("edit-select-all"), QStringLiteral("\u2b1a")),
        QStringLiteral("Select All"), TEditCommand::SelectAll);
    command(ToolIcon(QStringLiteral("edit-find"), QStringLiteral("\u2315")), QStringLiteral("Find"),
        TEditCommand::Find);
    command(ToolIcon(QStringLiteral("edit-find-replace"), QStringLiteral("\u21c4")),
        QStringLiteral("Replace"), TEditCommand::Replace);
    command(ToolIcon(QStringLiteral("tools-check-spelling"), QStringLiteral("\u2713")),
        QStringLiteral("Spelling"), TEditCommand::SpellCheck);
    bar->addSeparator();

    cboFontName = new QFontComboBox(WPToolBar1);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    cboFontName->setFontFilters(QFontComboBox::ScalableFonts);
    cboFontName->setMaximumWidth(170);
    // The two boxes take the focus by a click but not by Tab, so they stay out of the keyboard
    // path through the window.
    cboFontName->setFocusPolicy(Qt::ClickFocus);
    cboFontName->setToolTip(QStringLiteral("Font"));
    bar->addWidget(cboFontName);
    cboFontSize = new QComboBox(WPToolBar1);
    cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    cboFontSize->setEditable(true);
    cboFontSize->setFocusPolicy(Qt::ClickFocus);
    cboFontSize->setToolTip(QStringLiteral("Font size"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36})
        cboFontSize->addItem(QString::number(size));
    cboFontSize->setMinimumContentsLength(3);
    bar->addWidget(cboFontSize);
    // textActivated is emitted for a choice by the user and not when UpdateToolBar sets the box,
    // so showing the font at the cursor never changes the text. The merge sets the family alone
    // and leaves size and style as they are.
    connect(cboFontName, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        RTF->mergeCurrentCharFormat(format);
        RTF->setFocus();
    });
    connect(cboFontSize, &QComboBox::textActivated, this, [this](const QString& size) {
        bool ok = false;
        const double points = size.toDouble(&ok);
        // The box is editable, so any text can arrive. "10.5" is applied; "abc", "0" or "2000"
        // leave the text unchanged and just return the focus to it.
        if (ok && points >= 1 && points <= 1638) {
            QTextCharFormat format;
            format.setFontPointSize(points);
            RTF->mergeCurrentCharFormat(format);
        }
        RTF->setFocus();
    });
    bar->addSeparator();

    command(ToolIcon(QString(), QStringLiteral("B"), Styled(true, false, false)), QStringLiteral("Bold"),
        TEditCommand::Bold, true);
    command(ToolIcon(QString(), QStringLiteral("I"), Styled(false, true, false)), QStringLiteral("Italic"),
        TEditCommand::Italic, true);
    command(ToolIcon(QString(), QStringLiteral("U"), Styled(false, false, true)), QStringLiteral("Underline"),
        TEditCommand::Underline, true);
    // Superscript and subscript have no command number. The alignment is kept in a property for
    // UpdateToolBar and written straight into the character format. Both buttons set the same
    // format property, so choosing one replaces the other, and switching it off returns to the
    // normal line.
    auto vertical
        = [this, &bar](const QString& glyph, const QString& tip, QTextCharFormat::VerticalAlignment align) {
              QAction* action = bar->addAction(ToolIcon(QString(), glyph, Styled(false, false, false)), tip);
              action->setCheckable(true);
              action->setProperty("velmoraVertical", static_cast<int>(align));
              connect(action, &QAction::triggered, this, [this, align](bool on) {
                  QTextCharFormat format;
                  format.setVerticalAlignment(on ? align : QTextCharFormat::AlignNormal);
                  RTF->mergeCurrentCharFormat(format);
                  // This path does not go through RunCommand, so the report is marked as modified
                  // here; otherwise the change could be lost without the question in done().
                  RTF->Report().SetModified(true);
              });
          };
    vertical(QStringLiteral("x\u00b2"), QStringLiteral("Superscript"), QTextCharFormat::AlignSuperScript);
    vertical(QStringLiteral("x\u2082"), QStringLiteral("Subscript"), QTextCharFormat::AlignSubScript);
    bar->addSeparator();
    // From here on the helpers add to the second row.
    bar = WPToolBar2;
    command(AlignIcon(Qt::AlignLeft), QStringLiteral("Left"), TEditCommand::AlignLeft, true);
    command(AlignIcon(Qt::AlignHCenter), QStringLiteral("Centre"), TEditCommand::Centre, true);
    command(AlignIcon(Qt::AlignRight), QStringLiteral("Right"), TEditCommand::AlignRight, true);
    command(AlignIcon(Qt::AlignJustify), QStringLiteral("Justify"), TEditCommand::Justify, true);
    bar->addSeparator();

    QAction* bullets
        = bar->addAction(ToolIcon(QStringLiteral("view-list-bullet"), QStringLiteral("\u2022\u2261")),
            QStringLiteral("Bullets"));
    // Calls the command object directly instead of sending a number through RunCommand.
    connect(bullets, &QAction::triggered, this, [this] { RTF->Commands().Bullets(); });
    command(ToolIcon(QStringLiteral("view-list-ordered"), QStringLiteral("1\u2261")),
        QStringLiteral("Numbers"), TEditCommand::NumberedParagraph);
    command(ToolIcon(QStringLiteral("format-indent-more"), QStringLiteral("\u21e5")),
        QStringLiteral("Next Level"), TEditCommand::OutlineDeeper);
    command(ToolIcon(QStringLiteral("format-indent-less"), QStringLiteral("\u21e4")),
        QStringLiteral("Prior Level"), TEditCommand::OutlineHigher);
    QAction* keep
        = bar->addAction(ToolIcon(QString(), QStringLiteral("\u00b6")), QStringLiteral("Keep Together"));
    keep->setCheckable(true);
    // One button stands for two commands, on and off. The property lets UpdateToolBar find it and
    // check it from the paragraph's non-breakable lines setting.
    keep->setProperty("velmoraKeep", true);
    connect(keep, &QAction::triggered, this,
        [this](bool on) { RunCommand(on ? TEditCommand::KeepTogether : TEditCommand::KeepTogetherOff); });
    bar->addSeparator();

    actZoomIn = bar->addAction(
        ToolIcon(QStringLiteral("zoom-in"), QStringLiteral("\u2295")), QStringLiteral("Zoom In"));
    actZoomOut = bar->addAction(
        ToolIcon(QStringLiteral("zoom-out"), QStringLiteral("\u2296")), QStringLiteral("Zoom Out"));
    // Zooming goes in steps of 5 percent; SetZoom keeps the result within its limits.
    connect(actZoomIn, &QAction::triggered, this, [this] { SetZoom(FZoom + 5); });
    connect(actZoomOut, &QAction::triggered, this, [this] { SetZoom(FZoom - 5); });
    bar->addSeparator();

    QAction* create = command(ToolIcon(QStringLiteral("insert-table"), QStringLiteral("\u229e")),
        QStringLiteral("Create Table"), TEditCommand::CreateTable);
    create->setProperty("velmoraTableToggle", true);
    // A braced list is evaluated from left to right, so the icons appear on the bar in the order
    // written. The list is kept so that these five can be shown or hidden together.
    FTableActions = {
        command(ToolIcon(QString(), QStringLiteral("+\u2500")), QStringLiteral("Insert Row"),
            TEditCommand::AddRow),
        command(ToolIcon(QString(), QStringLiteral("\u2212\u2500")), QStringLiteral("Delete Row"),
            TEditCommand::DeleteRow),
        command(ToolIcon(QString(), QStringLiteral("+\u2502")), QStringLiteral("Insert Column"),
            TEditCommand::AddColumn),
        command(ToolIcon(QString(), QStringLiteral("\u2212\u2502")), QStringLiteral("Delete Column"),
            TEditCommand::DeleteColumn),
        command(ToolIcon(QString(), QStringLiteral("\u2715\u229e")), QStringLiteral("Delete Table"),
            TEditCommand::DeleteTable),
    };
    // Create Table alone unless all table icons are asked for (TEditCommand::TableIcons).
    RTF->Commands().OnAllTableIcons = [this](bool all) {
        for (QAction* action : FTableActions)
            action->setVisible(all);
    };
    // Called once by hand so that the icons start out matching the stored setting; later calls
    // come from the command object.
    RTF->Commands().OnAllTableIcons(RTF->Commands().FAllTableIcons);
    // A right click on the table icon shows or hides the other table icons.
    if (QWidget* button = WPToolBar2->widgetForAction(create)) {
        // With the custom policy a right click on this button emits the signal below instead of
        // opening the tool bar's own context menu.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
            [this] { RunCommand(TEditCommand::TableIcons); });
    }
}

// Includes separators and the entries that hold the font boxes, so callers must expect actions
// without a command number.
QList<QAction*> TFormRTFEdit::ToolBarActions() const
{
    return WPToolBar1->actions() + WPToolBar2->actions();
}

// widgetForAction gives null for an action that is not on that bar, so the second row is asked
// next; null comes back when neither has it.
QWidget* TFormRTFEdit::ToolButton(QAction* action) const
{
    QWidget* button = WPToolBar1->widgetForAction(action);
    return button ? button : WPToolBar2->widgetForAction(action);
}

// Sets the checked state of the buttons and the font boxes from the text at the cursor. It changes
// the display alone, never the report.
void TFormRTFEdit::UpdateToolBar()
{
    const QTextCharFormat format = RTF->currentCharFormat();
    const QTextBlockFormat block = RTF->textCursor().blockFormat();
    // Drops the vertical flags, so the comparisons below see the horizontal alignment on its own.
    const Qt::Alignment align = block.alignment() & Qt::AlignHorizontal_Mask;
    for (QAction* action : ToolBarActions()) {
        const QSignalBlocker quiet(action);
        // An action without data reads as 0 here. None of the commands with a case below may
        // therefore have the value 0, or separators and property-marked buttons would be taken for
        // it.
        switch (static_cast<TEditCommand>(action->data().toInt())) {
        case TEditCommand::Bold:
            // Any weight above normal counts as bold, so medium and semi-bold text also check the
            // button.
            action->setChecked(format.fontWeight() > QFont::Normal);
            break;
        case TEditCommand::Underline:
            action->setChecked(format.fontUnderline());
            break;
        case TEditCommand::Italic:
            action->setChecked(format.fontItalic());
            break;
        case TEditCommand::AlignLeft:
            // A paragraph with no horizontal flag at all is shown as left-aligned.
            action->setChecked(align == Qt::AlignLeft || align == Qt::AlignLeading || align == 0);
            break;
        case TEditCommand::Centre:
            action->setChecked(align == Qt::AlignHCenter);
            break;
        case TEditCommand::AlignRight:
            action->setChecked(align == Qt::AlignRight || align == Qt::AlignTrailing);
            break;
        case TEditCommand::Justify:
            action->setChecked(align == Qt::AlignJustify);
            break;
        default:
            // Buttons without a command of their own are told apart by their property: the
            // vertical ones compare the stored alignment, the keep button reads the paragraph.
            if (action->property("velmoraVertical").isValid())
                action->setChecked(format.verticalAlignment() == action->property("velmoraVertical").toInt());
            else if (action->property("velmoraKeep").isValid())
                action->setChecked(block.nonBreakableLines());
            break;
        }
    }
    const QSignalBlocker quietName(cboFontName);
    const QSignalBlocker quietSize(cboFontSize);
    // When the format names no family, or below no point size, the box keeps what it showed before
    // instead of going blank.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        cboFontName->setCurrentFont(QFont(families.first()));
    if (format.fontPointSize() > 0)
        cboFontSize->setEditText(QString::number(format.fontPointSize()));
}

// Gives, for example, "a.rtf   Modified   Zoom 100%". FSaved stays set after the first successful
// save, so further typing shows both marks: "Modified  Saved".
void TFormRTFEdit::UpdateStatus()
{
    lblStatus->setText(QStringLiteral("%1   %2%3   Zoom %4%")
                           .arg(QFileInfo(FFilePath).fileName())
                           .arg(RTF->Report().Modified() ? QStringLiteral("Modified") : QString())
                           .arg(FSaved ? QStringLiteral("  Saved") : QString())
                           .arg(FZoom));
}

void TFormRTFEdit::SetZoom(int percent)
{
    // The result stays between 10 and 500 percent: zooming in from 500 stays at 500, and zooming
    // out from 12 gives 10 rather than 7.
    FZoom = std::clamp(percent, 10, 500);
    ApplyZoom();
    UpdateStatus();
}

// The component scales the whole page with the zoom; the window keeps the sheet as wide as
// the page.
void TFormRTFEdit::ApplyZoom()
{
    RTF->SetZoom(FZoom);
    const reports::TPageHeader& page = RTF->Report().Header;
    const int width = page.LaidWidth();
    // The page width is divided by 1440 to give inches: 12240 is 8.5 inches, which at 96 pixels an
    // inch makes 816 pixels. The scroll bar, the frame and 2 spare pixels are added so that they
    // do not cut into the page.
    RTF->setMaximumWidth(qRound(width / 1440.0 * RTF->PixelsPerInch())
        + RTF->verticalScrollBar()->sizeHint().width() + 2 * RTF->frameWidth() + 2);
    FPageMarks->Update();
    WPRuler1->update();
}

void TFormRTFEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The event also comes when a hidden window is shown again. Loading a second time would throw
    // away the user's edits, so FShown limits it to the first.
    if (!FShown)
        FirstShow();
}

void TFormRTFEdit::FirstShow()
{
    // Set before anything else, so that a further show event during the loading below cannot start
    // it again.
    FShown = true;
    RestorePlacement(common::UserIniFileName(), Section, this);
    common::OpenUserIni();
    // Defaults to 100 percent; the clamp keeps a stored value outside the limits from reaching the
    // component.
    FZoom = std::clamp(common::gUserIni->ReadInteger(Section, QStringLiteral("Zooming"), 100), 10, 500);
    common::CloseUserIni();
    // Without a dictation job there is nothing to play, so both the button and the F12 menu entry
    // are disabled.
    const bool audio = !FDictationJob.isEmpty();
    ButtonPlayAudio->setEnabled(audio);
    actPlayAudio->setEnabled(audio);

    // A load error is kept until the end. The view, zoom and tool bar are thus set up in any case,
    // and the message appears over a finished window.
    std::exception_ptr failure;
    try {
        RTF->ClearReport();
        RTF->LoadWithOptions(FFilePath, QString(), true);
        RTF->ApplyReportVariables();
    } catch (...) {
        failure = std::current_exception();
    }
    // Loading and filling in the variables are not the user's edits; without this reset, closing
    // an untouched report could ask whether to save it.
    RTF->SetModified(false);
    RTF->SetViewMode(3, 0);
    // Comes after the load because the sheet's width is taken from the loaded report's page
    // header.
    ApplyZoom();
    RTF->GotoStart();
    RTF->setFocus();
    UpdateToolBar();
    UpdateStatus();
    if (failure)
        HandleError(failure);
}

void TFormRTFEdit::SetStayOnTop(bool on)
{
    // The flag is changed on the native window because QWidget::setWindowFlag would hide the
    // editor each time. Before the native window exists there is no handle and the call does
    // nothing.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
}

// Shows the error with the editor taken off the top, since the message could otherwise open behind
// it, and puts it back on top once ShowMsg returns.
void TFormRTFEdit::HandleError(std::exception_ptr error)
{
    SetStayOnTop(false);
    common::ShowMsg(TVmrApplication::MessageOf(error), common::TMsgKind::Error);
    SetStayOnTop(true);
}

// Sends a numbered command to the component and then refreshes the buttons and the status line.
// Errors are passed on to the caller after the window is back on top.
void TFormRTFEdit::RunCommand(TEditCommand command)
{
    const bool dialog = OpensDialog(command);
    if (dialog)
        SetStayOnTop(false);
    try {
        bool handled = false;
        RTF->ExecuteCommand(static_cast<int>(command), handled);
    } catch (...) {
        // The window must return to the top on this path too, or one failed command would leave it
        // behind other windows from then on.
        SetStayOnTop(true);
        throw;
    }
    SetStayOnTop(true);
    // The page size may have changed, so the sheet's maximum width, the page marks and the ruler
    // are worked out again.
    if (command == TEditCommand::PageProperties)
        ApplyZoom();
    UpdateToolBar();
    UpdateStatus();
}

// Writes the report back to FFilePath and returns true on success. A failure is shown here and
// returned as false, which keeps SaveAndExit and done() from closing the window.
bool TFormRTFEdit::Save()
{
    try {
        TabSet1->setCurrentIndex(0);
        RTF->SaveAs(FFilePath, 0, QString());
        // Cleared only after SaveAs has returned without an error, so a failed save leaves the
        // report marked as modified.
        RTF->SetModified(false);
        FSaved = true;
        UpdateStatus();
        return true;
    } catch (...) {
        HandleError(std::current_exception());
        return false;
    }
}

// A successful save clears the modified mark, so done() closes without asking again. After a
// failed one the window stays open with the text intact.
void TFormRTFEdit::SaveAndExit()
{
    if (Save())
        done(QDialog::Accepted);
}

// Unsaved changes are not dropped silently: done() asks about them first.
void TFormRTFEdit::Exit()
{
    done(QDialog::Rejected);
}

// Takes ownership of the player; null brings back the desktop player. The assignment destroys the
// previous one, so the component is given the new pointer straight away.
void TFormRTFEdit::SetDictationPlayer(std::unique_ptr<server::TDictationPlayer> player)
{
    FPlayer = player ? std::move(player) : std::make_unique<TDesktopDictationPlayer>();
    RTF->SetDictationPlayer(FPlayer.get());
}

// Gives the component the layout rules of the current site. A blank site code means there are none
// to load.
void TFormRTFEdit::OpenSiteRules()
{
    if (common::gSiteCode.trimmed().isEmpty())
        return;
    try {
        // The table must live as long as FSiteRecords, which works through a plain pointer to it,
        // and the component in turn holds a plain pointer to the records.
        FSites = std::make_unique<data::TSitesTable>();
        data::OpenProductTable(*FSites, data::gAdsConnection.get(), data::SharedTablesFolder());
        FSiteRecords = std::make_unique<reports::TTableSiteRecords>(FSites.get(), common::gSiteCode);
        RTF->SetSiteRecords(FSiteRecords.get());
    } catch (const common::Exception& error) {
        // The editor works on without them; the report keeps its own layout.
        FSites.reset();
        common::ShowMsg(QStringLiteral("The layout rules of site ") + common::gSiteCode
                + QStringLiteral(" are not available: ") + error.Message(),
            1);
    }
}

void TFormRTFEdit::PlayAudio()
{
    if (FDictationJob.isEmpty())
        return;
    try {
        QString address;
        {
            // The server may take up to the request's time-out to answer.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard restores the cursor at the end of the inner block, also when the request
            // throws, so an error message never appears under a wait cursor.
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            address = server::THTTPClientLib().GetVoiceFile(FServerAddress, FUser, FPassword, FDictationJob);
        }
        // Reached only when the server call returned an address; any error from the request or the
        // player is shown by HandleError and the editor goes on.
        FPlayer->Open(address, FDictationJob);
        FPlayer->Play();
    } catch (...) {
        HandleError(std::current_exception());
    }
}

// Every way of closing ends here: the buttons, Escape, and the title bar, since QDialog's close
// event calls reject(), which calls done(). Returning early, without QDialog::done, is what keeps
// the window open.
void TFormRTFEdit::done(int result)
{
    if (RTF->Report().Modified()) {
        SetStayOnTop(false);
        const common::TYesNoCancel answer
            = common::AskYesNoCancel(QStringLiteral("Report modified.  Save before closing ?"));
        SetStayOnTop(true);
        // Cancel stays in the editor, and so does Yes when the save fails. No goes on to close,
        // and the changes are not written.
        if (answer == common::TYesNoCancel::Cancel)
            return;
        if (answer == common::TYesNoCancel::Yes && !Save())
            return;
    }
    // A failure to store the placement or zoom is reported but does not stop the window from
    // closing.
    try {
        SavePlacement(common::UserIniFileName(), Section, this);
        common::OpenUserIni();
        common::gUserIni->WriteInteger(Section, QStringLiteral("zooming"), FZoom);
        common::CloseUserIni();
    } catch (...) {
        HandleError(std::current_exception());
    }
    QDialog::done(result);
}

// Menu shortcuts win over the text component's own keys.
bool TFormRTFEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends this event to the focused widget before it looks for a shortcut. A text component
    // accepts it for keys it handles itself, which would stop the menu action. Ignoring it and
    // returning true keeps the component from seeing it, so the shortcut fires.
    if (watched == RTF && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // The pressed key includes its modifiers, so Ctrl+M and Ctrl+Shift+M are looked up
        // separately. Escape is tested by itself because its shortcut is not in FShortcuts.
        if (FShortcuts.contains(pressed) || key->key() == Qt::Key_Escape) {
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vmr::ui
