/*
 * Builds a small certificate authority and four server certificates by running the openssl
 * program, all in a folder that is removed with the object. The constructor does everything as one
 * chain that stops at the first failure, so IsValid must be checked before a path is used, and
 * Error holds the text of the failed openssl run.
 */
#include "TTestCertificates.h"

#include <QFile>
#include <QProcess>

namespace vmr::testing {

TTestCertificates::TTestCertificates()
{
    // Comparing the byte count also catches a write that was only partly done.
    const auto write = [this](const QString& name, const QByteArray& text) {
        QFile file(Path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    const QString ca = CAFile();
    const QString caKey = Path(QStringLiteral("ca.key"));
    // The two extension files come first because the signing step reads them; they alone decide
    // which hosts a signed certificate is for. The -nodes option leaves keys unencrypted, so
    // openssl never stops to ask for a passphrase.
    FValid = write(QStringLiteral("ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        && write(QStringLiteral("wrongext"), "subjectAltName=DNS:other.invalid\n")
        && Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), caKey,
            QStringLiteral("-out"), ca, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=Velmora Test CA")})
        && Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), Key(Unknown),
            QStringLiteral("-out"), Pem(Unknown), QStringLiteral("-days"), QStringLiteral("2"),
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // Signed, expired and wrong-name certificates share one request and key.
    const QString request = Path(QStringLiteral("srv.csr"));
    // Needs nothing from the authority yet: this only makes the key and the request that it signs
    // below.
    FValid = FValid
        && Run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), Key(Signed), QStringLiteral("-out"), request,
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    const struct {
        const char* Name;
        const char* Days;
        const char* Extensions;
    } signedOnes[] = {{Signed, "2", "ext"}, {Expired, "0", "ext"}, {WrongName, "2", "wrongext"}};
    // Zero days makes the end of validity equal its start, which gives the expired one. The key
    // made with the request belongs to Signed, so the other two receive a copy under their own
    // names.
    for (const auto& one : signedOnes) {
        FValid = FValid
            && Run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                QStringLiteral("-CA"), ca, QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"),
                QStringLiteral("-out"), Pem(one.Name), QStringLiteral("-days"), QLatin1String(one.Days),
                QStringLiteral("-extfile"), Path(QLatin1String(one.Extensions))})
            && (one.Name == Signed || QFile::copy(Key(Signed), Key(one.Name)));
    }
}

bool TTestCertificates::Run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // Waiting also fails when openssl could not be started; errorString then gives the reason, as
    // there is no error output.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        FError = QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        return false;
    }
    return true;
}

} // namespace vmr::testing
