#include "ui/TDlgFindReplace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vmr::ui {

TDlgFindReplace::TDlgFindReplace(QTextEdit& editor, bool replace, QWidget* parent)
    : QDialog(parent), FEditor(editor)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout;
    edtFind = new QLineEdit(this);
    edtFind->setText(editor.textCursor().selectedText());
    form->addRow(QStringLiteral("Fi&nd what:"), edtFind);
    edtReplace = new QLineEdit(this);
    if (replace)
        form->addRow(QStringLiteral("Re&place with:"), edtReplace);
    else
        edtReplace->hide();
    chkCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkWords = new QCheckBox(QStringLiteral("&Whole words only"), this);
    chkBackward = new QCheckBox(QStringLiteral("Search &backward"), this);
    form->addRow(QString(), chkCase);
    form->addRow(QString(), chkWords);
    form->addRow(QString(), chkBackward);
    lblResult = new QLabel(this);
    form->addRow(QString(), lblResult);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, [this] { FindNext(); });
    if (replace) {
        QPushButton* one = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
        QPushButton* all = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
        connect(one, &QPushButton::clicked, this, [this] { ReplaceOne(); });
        connect(all, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    }
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    edtFind->setFocus();
}

void TDlgFindReplace::Execute(QTextEdit& editor, bool replace)
{
    TDlgFindReplace dialog(editor, replace, editor.window());
    dialog.exec();
}

bool TDlgFindReplace::FindNext()
{
    const QString text = edtFind->text();
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (chkCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (chkWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (chkBackward->isChecked())
        flags |= QTextDocument::FindBackward;
    QTextDocument& document = *FEditor.document();
    QTextCursor found = document.find(text, FEditor.textCursor(), flags);
    if (found.isNull()) {
        QTextCursor wrap(&document);
        if (chkBackward->isChecked())
            wrap.movePosition(QTextCursor::End);
        found = document.find(text, wrap, flags);
    }
    if (found.isNull()) {
        lblResult->setText(QStringLiteral("\"%1\" was not found.").arg(text));
        return false;
    }
    lblResult->clear();
    FEditor.setTextCursor(found);
    FEditor.ensureCursorVisible();
    return true;
}

void TDlgFindReplace::ReplaceOne()
{
    QTextCursor cursor = FEditor.textCursor();
    const Qt::CaseSensitivity sensitivity = chkCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (cursor.hasSelection() && cursor.selectedText().compare(edtFind->text(), sensitivity) == 0) {
        cursor.insertText(edtReplace->text());
        FEditor.setTextCursor(cursor);
    }
    FindNext();
}

int TDlgFindReplace::ReplaceAll()
{
    const QString text = edtFind->text();
    if (text.isEmpty())
        return 0;
    QTextDocument::FindFlags flags;
    if (chkCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (chkWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    QTextDocument& document = *FEditor.document();
    QTextCursor edit(&document);
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = document.find(text, 0, flags); !found.isNull();
         found = document.find(text, found, flags)) {
        found.insertText(edtReplace->text());
        ++count;
    }
    edit.endEditBlock();
    lblResult->setText(QStringLiteral("%1 replacement(s) made.").arg(count));
    return count;
}

} // namespace vmr::ui
