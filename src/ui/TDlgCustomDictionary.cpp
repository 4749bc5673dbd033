#include "TDlgCustomDictionary.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

namespace vmr::ui {

TDlgCustomDictionary::TDlgCustomDictionary(reports::TSpellChecker& checker, QWidget* parent)
    : QDialog(parent), FChecker(checker)
{
    setObjectName(QStringLiteral("DlgCustomDictionary"));
    setWindowTitle(QStringLiteral("Custom Dictionary"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edtWord = new QLineEdit(this);
    edtWord->setObjectName(QStringLiteral("edtWord"));
    lstWords = new QListWidget(this);
    lstWords->setObjectName(QStringLiteral("lstWords"));
    lstWords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstWords->setSortingEnabled(true);
    lstWords->addItems(checker.CustomWords());
    lstWords->sortItems();
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = box->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));

    connect(btnAdd, &QPushButton::clicked, this, &TDlgCustomDictionary::AddTypedWord);
    connect(edtWord, &QLineEdit::returnPressed, this, &TDlgCustomDictionary::AddTypedWord);
    connect(btnDelete, &QPushButton::clicked, this, [this] { qDeleteAll(lstWords->selectedItems()); });
    connect(box, &QDialogButtonBox::accepted, this, &TDlgCustomDictionary::Store);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    auto* wordLabel = new QLabel(QStringLiteral("&Word:"), this);
    wordLabel->setBuddy(edtWord);
    layout->addWidget(wordLabel, 0, 0, 1, 2);
    layout->addWidget(edtWord, 1, 0);
    layout->addWidget(btnAdd, 1, 1);
    layout->addWidget(lstWords, 2, 0);
    layout->addWidget(btnDelete, 2, 1, Qt::AlignTop);
    layout->addWidget(box, 3, 0, 1, 2);
    resize(360, 320);
}

void TDlgCustomDictionary::AddTypedWord()
{
    const QString word = edtWord->text().trimmed();
    if (word.isEmpty() || word.contains(QLatin1Char(' '))
        || !lstWords->findItems(word, Qt::MatchExactly).isEmpty())
        return;
    lstWords->addItem(word);
    edtWord->clear();
}

void TDlgCustomDictionary::Store()
{
    QStringList words;
    for (int i = 0; i < lstWords->count(); ++i)
        words.append(lstWords->item(i)->text());
    FChecker.SetCustomWords(words);
    accept();
}

} // namespace vmr::ui
