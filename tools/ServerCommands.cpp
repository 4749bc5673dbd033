/*
 * Registers the request subcommand, which posts one request to a web server and prints the answer
 * as name=value lines. Request turns the arguments into the client's request, adds a password read
 * from a file or standard input, sends it and hands the response to PrintResponse. Bad arguments
 * and failures leave as exceptions, so the status 0 means that SendRequest did not throw. The
 * usage text must stay above the registrar, which reads it during static initialization.
 */
#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/SecretFiles.h"
#include "server/THTTPClient.h"
#include "server/XMLText.h"

#include <QTextStream>
#include <cstdio>

using vmr::tools::TToolCommand;

namespace vmr::server {

namespace {

const QString Usage
    = QStringLiteral("request NAME --host URL [--field name=value ...] [--password-file FILE] "
                     "[--ca-file FILE] [--timeout SECONDS]");

void UsageError()
{
    throw common::EVmrError(QStringLiteral("Usage: velmora ") + Usage);
}

// A password never comes from the command line, where every user could read it.
QString ReadPassword(const QString& file)
{
    // A lone dash selects standard input. One line is read, and its line end is not part of the
    // password.
    if (file == QLatin1String("-"))
        return QTextStream(stdin).readLine();
    return QString::fromLatin1(common::ReadSecretFile(file, QStringLiteral("the server password")));
}

void PrintLine(const QString& name, const QString& value)
{
    // The temporary byte arrays live until the end of the statement, so both pointers stay valid
    // for printf.
    std::printf("%s=%s\n", name.toLocal8Bit().constData(), value.toLocal8Bit().constData());
}

void PrintResponse(const TXMLResponse& response)
{
    for (const auto& [name, value] : response.Fields())
        PrintLine(name, value);
    // Files are numbered from 1, both in File() and in the printed prefix: the second file's lines
    // begin with file2.
    for (int i = 1; i <= response.numfiles; ++i) {
        const TFileEntry& file = response.File(i);
        const QString prefix = QStringLiteral("file%1.").arg(i);
        // An invalid entry prints only its valid=FALSE line; a valid one prints its details and no
        // valid line.
        if (!file.valid) {
            PrintLine(prefix + QStringLiteral("valid"), QStringLiteral("FALSE"));
            continue;
        }
        PrintLine(prefix + QStringLiteral("filename"), file.filename);
        PrintLine(prefix + QStringLiteral("path"), file.path);
        PrintLine(prefix + QStringLiteral("size"), QString::number(file.size));
        PrintLine(prefix + QStringLiteral("url"), file.url);
        PrintLine(prefix + QStringLiteral("encrypted"),
            file.encrypted ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        PrintLine(prefix + QStringLiteral("zipped"),
            file.zipped ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        PrintLine(prefix + QStringLiteral("site"), file.site);
        PrintLine(prefix + QStringLiteral("reportkey"), file.reportkey);
        PrintLine(prefix + QStringLiteral("trans_date"), file.trans_date);
    }
}

int Request(const QStringList& args)
{
    THTTPClient client;
    QString host;
    QString passwordFile;
    int timeout = 120;
    QStringList names;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            names.append(arg);
            continue;
        }
        // Each option takes the next argument as it stands, even one that begins with two dashes.
        // The check keeps the at(++i) below inside the list.
        if (i + 1 >= args.size())
            throw common::EVmrError(arg + QStringLiteral(" needs a value"));
        const QString value = args.at(++i);
        if (arg == QLatin1String("--host")) {
            host = value;
        } else if (arg == QLatin1String("--password-file")) {
            passwordFile = value;
        } else if (arg == QLatin1String("--ca-file")) {
            client.SetCAFile(value);
        } else if (arg == QLatin1String("--timeout")) {
            bool ok = false;
            // toInt sets ok to false for text such as 10s; 0 and negative numbers parse and are
            // refused by the second test.
            timeout = value.toInt(&ok);
            if (!ok || timeout <= 0)
                throw common::EVmrError(QStringLiteral("--timeout needs a number of seconds"));
        } else if (arg == QLatin1String("--field")) {
            // Only the first equals sign splits, so note=a=b sets note to a=b. Without one, equals
            // is -1 and left(-1) gives the whole text, so a bare password also meets the refusal
            // below.
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            const QString name = value.left(equals);
            if (name == QLatin1String("password"))
                throw common::EVmrError(QStringLiteral("A password is never taken from the command line: "
                                                       "use --password-file FILE, or --password-file - "
                                                       "to read it from standard input"));
            if (equals < 0 || !client.Request().SetField(name, value.mid(equals + 1)))
                throw common::EVmrError(QStringLiteral("--field ") + value
                    + QStringLiteral(": no request element of that name takes that value (elements: ")
                    + TXMLRequest::FieldNames().join(QStringLiteral(", ")) + QLatin1Char(')'));
        } else {
            UsageError();
        }
    }
    // Names and options may come in any order, so completeness can only be judged after the loop:
    // exactly one name and a host.
    if (names.size() != 1 || host.isEmpty())
        UsageError();
    // Set after the loop, so the positional name replaces whatever a --field option put there.
    client.Request().request = names.first();
    if (!passwordFile.isEmpty())
        client.Request().password = ReadPassword(passwordFile);
    client.SetHostAddress(host);
    // A failure without a header element in the received data has no answer to show and goes
    // straight on. With one, the fields are printed first and the error is raised afterwards, so
    // the command still fails.
    try {
        client.SendRequest(timeout);
    } catch (const common::Exception& error) {
        // An answer that reports an error is still shown whole.
        if (XMLElementText(QStringLiteral("header"), QString::fromLatin1(client.DataIn())).isEmpty())
            throw;
        PrintResponse(client.Response());
        if (error.Message().isEmpty())
            throw common::EVmrError(QStringLiteral("The server reported an error without a message"));
        throw;
    }
    PrintResponse(client.Response());
    return 0;
}

// mid(8) drops the word request and its space, so this usage begins at NAME. The number must
// change with the start of Usage.
const TToolCommand::TRegistrar requestCommand(QStringLiteral("request"), Usage.mid(8),
    QStringLiteral("post one request to the product's web server and print its answer"), Request);

} // namespace

} // namespace vmr::server
