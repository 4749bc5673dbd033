#include "ui/TFormPrompt.h"

#include "common/TextUtils.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

// The edit never grows past the width it has in the panel.
constexpr int kMaxEditWidth = 370;
constexpr int kCharWidth = 12;
constexpr int kSingleCharWidth = 24;

} // namespace

TFormPrompt::TFormPrompt()
    : QDialog(nullptr,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormPrompt"));
    setWindowTitle(QStringLiteral("Prompt"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    pnlBase = new QFrame(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    pnlBase->setFrameShape(QFrame::StyledPanel);
    pnlBase->setMinimumSize(400, 110);
    lblPrompt = new QLabel(QStringLiteral("[ ]"), pnlBase);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setMinimumSize(361, 33);
    edtMask = new QLineEdit(pnlBase);
    edtMask->setObjectName(QStringLiteral("edtMask"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(11);
    edtMask->setFont(fixed);
    edtMask->setFixedSize(kMaxEditWidth, 25);
    cboDate = new QDateEdit(pnlBase);
    cboDate->setObjectName(QStringLiteral("cboDate"));
    cboDate->setCalendarPopup(true);
    cboDate->hide();
    lblPrompt->setBuddy(edtMask);

    auto* panelLayout = new QVBoxLayout(pnlBase);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->addWidget(lblPrompt);
    panelLayout->addWidget(edtMask, 0, Qt::AlignLeft);
    panelLayout->addStretch(1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setMinimumSize(90, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(90, 25);
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(pnlBase, 1);
    layout->addLayout(buttons);
    resize(420, 159);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPrompt::Prepare(
    const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue)
{
    lblPrompt->setText(prompt);
    if (maxLength > 0) {
        edtMask->setMaxLength(maxLength);
        const int width = maxLength == 1 ? kSingleCharWidth : kCharWidth * maxLength;
        edtMask->setFixedWidth(qMin(width, kMaxEditWidth));
    }
    if (!mask.isEmpty()) {
        if (mask.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
            edtMask->setEchoMode(QLineEdit::Password);
        else
            edtMask->setInputMask(mask);
    }
    edtMask->setText(common::TrimRightText(defaultValue));
}

QString TFormPrompt::PromptInput(
    const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue)
{
    TFormPrompt prompter;
    prompter.Prepare(prompt, maxLength, mask, defaultValue);
    return prompter.exec() == QDialog::Accepted ? prompter.edtMask->text() : QString();
}

} // namespace vmr::ui
