#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace vmr::ui {

// The about box: the program's name, its version and a link to the maker's web site.
// One instance is made at start and shown again each time.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // The web site the link opens.
    void SetWebsite(const QString& address);
    QString Website() const { return FWebsite; }

    QLabel* lblVersion;
    QLabel* lblWebsite;
    QPushButton* btnOK;

public slots:
    void lblWebsiteClick();

private:
    QString FWebsite;
};

} // namespace vmr::ui
