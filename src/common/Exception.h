#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace vmr::common {

// The one base of every error the program raises: it carries the text shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The program's own error, raised where a rule of the product is broken.
class EVmrError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vmr::common
