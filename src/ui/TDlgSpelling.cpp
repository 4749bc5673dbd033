#include "TDlgSpelling.h"

#include "SpellingEdits.h"
#include "common/Messages.h"

#include <QGridLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vmr::ui {

using reports::TSpellChecker;
using reports::TSpellOption;

namespace {

constexpr int ContextChars = 80;

} // namespace

TDlgSpelling::TDlgSpelling(QTextEdit& editor, TSpellChecker& checker, QWidget* parent)
    : QDialog(parent), FEditor(editor), FChecker(checker)
{
    setObjectName(QStringLiteral("DlgSpelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    memContext = new QTextEdit(this);
    memContext->setObjectName(QStringLiteral("memContext"));
    memContext->setReadOnly(true);
    memContext->setFixedHeight(72);
    edtChangeTo = new QLineEdit(this);
    edtChangeTo->setObjectName(QStringLiteral("edtChangeTo"));
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    const auto button = [this](const char* name, const QString& caption) {
        auto* push = new QPushButton(caption, this);
        push->setObjectName(QLatin1String(name));
        push->setAutoDefault(false);
        return push;
    };
    btnIgnore = button("btnIgnore", QStringLiteral("&Ignore"));
    btnIgnoreAll = button("btnIgnoreAll", QStringLiteral("I&gnore All"));
    btnAdd = button("btnAdd", QStringLiteral("&Add"));
    btnChange = button("btnChange", QStringLiteral("&Change"));
    btnChangeAll = button("btnChangeAll", QStringLiteral("Change A&ll"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    btnChange->setDefault(true);

    auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    changeLabel->setBuddy(edtChangeTo);
    auto* suggestionsLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
    suggestionsLabel->setBuddy(lstSuggestions);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* push : {btnIgnore, btnIgnoreAll, btnAdd, btnChange, btnChangeAll})
        buttons->addWidget(push);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(lblProblem, 0, 0);
    layout->addWidget(memContext, 1, 0);
    layout->addWidget(changeLabel, 2, 0);
    layout->addWidget(edtChangeTo, 3, 0);
    layout->addWidget(suggestionsLabel, 4, 0);
    layout->addWidget(lstSuggestions, 5, 0);
    layout->addLayout(buttons, 0, 1, 6, 1);
    resize(480, 360);

    connect(lstSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (lstSuggestions->currentItem() && (lstSuggestions->currentItem()->flags() & Qt::ItemIsEnabled))
            edtChangeTo->setText(text);
    });
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &TDlgSpelling::btnChangeClick);
    connect(btnIgnore, &QPushButton::clicked, this, [this] { Continue(FFound.selectionEnd()); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, &TDlgSpelling::btnIgnoreAllClick);
    connect(btnAdd, &QPushButton::clicked, this, &TDlgSpelling::btnAddClick);
    connect(btnChange, &QPushButton::clicked, this, &TDlgSpelling::btnChangeClick);
    connect(btnChangeAll, &QPushButton::clicked, this, &TDlgSpelling::btnChangeAllClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    QTextDocument& text = *editor.document();
    const QTextCursor selection = editor.textCursor();
    FEnd = QTextCursor(&text);
    if (selection.hasSelection()) {
        FPosition = selection.selectionStart();
        FEnd.setPosition(selection.selectionEnd());
    } else {
        FEnd.movePosition(QTextCursor::End);
    }
}

bool TDlgSpelling::Run()
{
    if (Start())
        exec();
    if (FCompleted)
        common::ShowMsg(QStringLiteral("The spelling check is complete."), 4);
    QTextCursor cursor = FEditor.textCursor();
    cursor.clearSelection();
    FEditor.setTextCursor(cursor);
    return FCompleted;
}

bool TDlgSpelling::Start()
{
    FCompleted = !FindNext();
    return !FCompleted;
}

bool TDlgSpelling::FindNext()
{
    QTextDocument& text = *FEditor.document();
    for (QTextBlock block = text.findBlock(FPosition); block.isValid() && block.position() < FEnd.position();
         block = block.next()) {
        int from = std::max(0, FPosition - block.position());
        while (const auto found = FChecker.NextProblem(block.text(), from)) {
            const int start = block.position() + found->Start;
            if (start + found->Length > FEnd.position())
                return false;
            QTextCursor word(&text);
            word.setPosition(start);
            word.setPosition(start + found->Length, QTextCursor::KeepAnchor);
            const auto change = FChangeAll.constFind(word.selectedText());
            if (found->Problem == TSpellChecker::TProblem::Misspelt && change != FChangeAll.cend()) {
                ReplaceWord(word, change.value());
                from = found->Start + static_cast<int>(change.value().size());
                continue;
            }
            FFound = word;
            FPosition = start;
            Show(found->Problem);
            return true;
        }
        FPosition = block.position() + block.length();
    }
    return false;
}

void TDlgSpelling::Show(TSpellChecker::TProblem problem)
{
    FRepeated = problem == TSpellChecker::TProblem::Repeated;
    const QString word = FFound.selectedText();
    lblProblem->setText(FRepeated ? QStringLiteral("Repeated word:") : QStringLiteral("Not in dictionary:"));

    // The words around it, cut between words.
    const QString paragraph = FFound.block().text();
    const int start = FFound.selectionStart() - FFound.block().position();
    const int before = std::max(0, start - ContextChars);
    QString head = paragraph.mid(before, start - before);
    if (before > 0)
        head = QStringLiteral("\u2026 ") + head.mid(head.indexOf(QLatin1Char(' ')) + 1);
    const int after = start + static_cast<int>(word.size());
    QString tail = paragraph.mid(after, ContextChars);
    if (after + ContextChars < paragraph.size() && tail.lastIndexOf(QLatin1Char(' ')) > 0)
        tail = tail.left(tail.lastIndexOf(QLatin1Char(' '))) + QStringLiteral(" \u2026");
    memContext->clear();
    QTextCursor context(memContext->document());
    context.insertText(head);
    QTextCharFormat marked;
    marked.setForeground(Qt::red);
    marked.setFontWeight(QFont::Bold);
    context.insertText(word, marked);
    context.insertText(tail, QTextCharFormat());

    lstSuggestions->clear();
    btnAdd->setEnabled(!FRepeated);
    btnIgnoreAll->setEnabled(!FRepeated);
    btnChangeAll->setEnabled(!FRepeated);
    if (FRepeated) {
        edtChangeTo->clear();
        btnChange->setText(QStringLiteral("&Delete"));
    } else {
        btnChange->setText(QStringLiteral("&Change"));
        const QStringList suggestions = FChecker.Suggest(word);
        lstSuggestions->addItems(suggestions);
        if (suggestions.isEmpty()) {
            auto* none = new QListWidgetItem(QStringLiteral("(no suggestions)"), lstSuggestions);
            none->setFlags(Qt::NoItemFlags);
            edtChangeTo->setText(word);
        } else {
            lstSuggestions->setCurrentRow(0);
            edtChangeTo->setText(suggestions.front());
        }
    }
    FEditor.setTextCursor(FFound);
    FEditor.ensureCursorVisible();
}

void TDlgSpelling::Continue(int from)
{
    FPosition = from;
    if (FindNext())
        return;
    FCompleted = true;
    accept();
}

void TDlgSpelling::btnIgnoreAllClick()
{
    FChecker.IgnoreAll(FFound.selectedText());
    Continue(FFound.selectionEnd());
}

void TDlgSpelling::btnAddClick()
{
    const QString word = FFound.selectedText();
    if (FChecker.Option(TSpellOption::ConfirmOnAdd)
        && !common::ConfirmYesNo(QStringLiteral("Add \"%1\" to the custom dictionary?").arg(word)))
        return;
    FChecker.AddWord(word);
    Continue(FFound.selectionEnd());
}

void TDlgSpelling::btnChangeClick()
{
    if (FRepeated) {
        // The repeated word goes with the blanks before it.
        QTextCursor repeated = FFound;
        const QString text = repeated.block().text();
        int start = repeated.selectionStart() - repeated.block().position();
        while (start > 0 && text[start - 1].isSpace())
            --start;
        const int end = repeated.selectionEnd();
        repeated.setPosition(repeated.block().position() + start);
        repeated.setPosition(end, QTextCursor::KeepAnchor);
        ReplaceWord(repeated, QString());
        Continue(repeated.position());
        return;
    }
    ReplaceWord(FFound, edtChangeTo->text());
    Continue(FFound.position());
}

void TDlgSpelling::btnChangeAllClick()
{
    FChangeAll.insert(FFound.selectedText(), edtChangeTo->text());
    btnChangeClick();
}

} // namespace vmr::ui
