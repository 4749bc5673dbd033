#include "ui/TfrmAbout.h"

#include "ui/Icons.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

const char* const kDefaultWebsite = "https://www.velmora.com/";

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);

    auto* picture = new QLabel(panel);
    picture->setPixmap(ProgramPicture(64));
    picture->setFixedWidth(64);
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* product = new QLabel(QStringLiteral("Velmora"), panel);
    QFont productFont(QStringLiteral("serif"));
    productFont.setStyleHint(QFont::Serif);
    productFont.setPointSize(24);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: #6e6e6e;"));

    auto* program = new QLabel(QStringLiteral("Zudar Ovora Vedezev"), panel);
    QFont programFont = program->font();
    programFont.setPointSizeF(programFont.pointSizeF() * 1.2);
    programFont.setBold(true);
    program->setFont(programFont);

    lblVersion = new QLabel(panel);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setText(QStringLiteral("Version: ") + QLatin1String(VELMORA_VERSION_TEXT));

    lblWebsite = new QLabel(panel);
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));
    lblWebsite->setCursor(Qt::PointingHandCursor);
    lblWebsite->setFocusPolicy(Qt::StrongFocus);
    lblWebsite->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblWebsite, &QLabel::linkActivated, this, &TfrmAbout::lblWebsiteClick);

    auto* bottomLine = new QLabel(QStringLiteral("E-mail print manager for transcribed reports"), panel);
    bottomLine->setAlignment(Qt::AlignRight);
    bottomLine->setForegroundRole(QPalette::PlaceholderText);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(product);
    texts->addWidget(program);
    texts->addSpacing(8);
    texts->addWidget(lblVersion);
    texts->addWidget(lblWebsite);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(picture);
    top->addLayout(texts, 1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 8);
    panelLayout->addLayout(top, 1);
    panelLayout->addWidget(bottomLine);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setMinimumWidth(90);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    SetWebsite(QString::fromLatin1(kDefaultWebsite));
    resize(408, 212);
}

void TfrmAbout::SetWebsite(const QString& address)
{
    FWebsite = address;
    lblWebsite->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0645ad;\">%2</a>")
                            .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
}

void TfrmAbout::lblWebsiteClick()
{
    QDesktopServices::openUrl(QUrl(FWebsite));
}

} // namespace vmr::ui
