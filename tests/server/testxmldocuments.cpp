/*
 * Checks the client side of an XML exchange as plain strings: how a request is written, how text
 * is escaped, and how a response is taken apart from single tags up to whole file entries. Most
 * tests come as a pair, where the function ending in _data fills a table and its partner runs once
 * per row, fetching columns by the names given there. The tests climb in layers, so a failure in
 * the tag scanner or the element parser usually explains later ones in the response tests. Each
 * test builds its own request or response object, so none depends on another having run.
 */
#include "server/TXMLRequest.h"
#include "server/TXMLResponse.h"
#include "server/XMLText.h"

#include <QTest>

using namespace vmr::server;

namespace {

// Ends every line with CR LF, the last one too, so a comparison with this text also demands a line
// break after the closing root tag.
QString Lines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

// Puts rest after the closed header but still inside the root element, which is where the tests
// place the file list.
QString Answer(const QString& header, const QString& rest = QString())
{
    return QStringLiteral("<velmora_response><header>") + header + QStringLiteral("</header>") + rest
        + QStringLiteral("</velmora_response>");
}

// A close that differs from tag gives an element whose two ends do not match, such as
// <FILE>...</DIR>. Size 12 and zipped Y are fixed because filesList checks them after parsing.
QString FileElement(const QString& tag, const QString& name, const QString& close = QString())
{
    return QLatin1Char('<') + tag + QStringLiteral("><filename>") + name
        + QStringLiteral("</filename><size>12</size>") + QStringLiteral("<zipped>Y</zipped></")
        + (close.isEmpty() ? tag : close) + QLatin1Char('>');
}

} // namespace

class TestXMLDocuments : public QObject {
    Q_OBJECT

private slots:
    void defaultRequestDocument()
    {
        TXMLRequest request;
        // Set before the clear so that the exact comparison below fails if ClearRequest leaves the
        // password behind: no password element appears in the expected text.
        request.password = QStringLiteral("secret");
        request.ClearRequest();
        // The whole document is compared, so the order of the elements counts as well as their
        // values. The request and errstr elements are written even when empty, unlike the blank
        // text fields in the next test.
        QCOMPARE(request.GetRequestXML(),
            Lines({"<velmora_request>", "<header>", "<request></request>", "<errstr></errstr>",
                "<direction>F</direction>", "<filesize>0</filesize>", "<filecrc>0</filecrc>",
                "<numreports>20</numreports>", "<maxrecords>20</maxrecords>",
                "<nocheckout>FALSE</nocheckout>", "<tallorahost>FALSE</tallorahost>",
                "<encrypted>FALSE</encrypted>", "<ReportVersion>0</ReportVersion>",
                "<boolean1>FALSE</boolean1>", "<boolean2>FALSE</boolean2>", "<boolean3>FALSE</boolean3>",
                "<boolean4>FALSE</boolean4>", "<boolean5>FALSE</boolean5>", "</header>",
                "</velmora_request>"}));
    }

    // Each row sets one field on a fresh request and names the one line it must produce. The rows
    // cover the rules that differ by kind of field: escaping, leaving out blanks, and the form of
    // Booleans and integers.
    void requestElementForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line"); // empty: not written
        QTest::newRow("escaped text") << "scribe"
                                      << "a<b&\"c\""
                                      << "<scribe>a&lt;b&amp;&quot;c&quot;</scribe>";
        // A value of only blanks and tabs counts as blank, so the element disappears instead of
        // being written with its white space.
        QTest::newRow("blank text left out") << "vmrjob"
                                             << " \t "
                                             << "";
        // Blanks around real text are data and must reach the document unchanged; only a value
        // that is blank throughout is dropped.
        QTest::newRow("text not trimmed") << "site"
                                          << " x "
                                          << "<site> x </site>";
        // A fresh request writes direction as F, so this row shows that setting the empty string
        // removes an element that would otherwise be there.
        QTest::newRow("blank direction left out") << "direction"
                                                  << ""
                                                  << "";
        // The blank after the closing tag is part of the expected line. The defaults written as
        // FALSE in the first test have no such blank, so the two forms must be kept apart.
        QTest::newRow("true Boolean ends with a blank") << "boolean2"
                                                        << "TRUE"
                                                        << "<boolean2>TRUE</boolean2> ";
        QTest::newRow("integer") << "maxrecords"
                                 << "-7"
                                 << "<maxrecords>-7</maxrecords>";
        QTest::newRow("upper-case String element") << "String8"
                                                   << "s"
                                                   << "<String8>s</String8>";
    }

    void requestElementForms()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, line);
        TXMLRequest request;
        QVERIFY(request.SetField(name, value));
        // Splitting at CR LF makes the check below compare whole lines, so a missing or extra
        // blank at either end fails; a plain search in the document would miss an extra one.
        const QStringList lines = request.GetRequestXML().split(QStringLiteral("\r\n"));
        // A left-out field is checked by its opening tag alone, because there is no line to
        // compare with.
        if (line.isEmpty())
            QVERIFY(!request.GetRequestXML().contains(QLatin1Char('<') + name + QLatin1Char('>')));
        else
            QVERIFY2(lines.contains(line), qPrintable(request.GetRequestXML()));
    }

    void setFieldRefusesUnknownNamesAndBadNumbers()
    {
        TXMLRequest request;
        QVERIFY(!request.SetField(QStringLiteral("string1"), QStringLiteral("x"))); // the element is String1
        // A number that cannot be read is refused and must leave the field as it was, here at its
        // starting value 0.
        QVERIFY(!request.SetField(QStringLiteral("filesize"), QStringLiteral("ten")));
        QCOMPARE(request.filesize, 0);
        // Pins the number of settable fields, so adding or removing one needs a change here too.
        QCOMPARE(TXMLRequest::FieldNames().size(), 57);
    }

    // Each row is used in both directions: text must escape to escaped, and escaped must turn back
    // into exactly text.
    void escapeRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("all five") << "a<b&\"c\"'>"
                                  << "a&lt;b&amp;&quot;c&quot;&apos;&gt;";
        // Guards against decoding twice. &amp;lt; must become &lt; and stop there; replacing &amp;
        // first and then &lt; in the result would give a bare < instead.
        QTest::newRow("an entity's text") << "&lt;"
                                          << "&amp;lt;";
        QTest::newRow("nothing to do") << "plain"
                                       << "plain";
    }

    void escapeRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(XMLEscape(text), escaped);
        QCOMPARE(XMLUnescape(escaped), text);
    }

    // One row feeds all four readers, with -1 and true as the defaults for integer and Boolean.
    // These defaults differ from what ordinary content gives, so a row shows whether a reader used
    // the element or fell back.
    void elementReaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("integer"); // default -1
        QTest::addColumn<bool>("boolean"); // default true
        // The text keeps its blanks, while the integer reader ignores them and gets 42. The
        // Boolean is false, not the default true, because the element exists but does not say yes.
        QTest::newRow("number") << "a"
                                << "<a> 42 </a>"
                                << " 42 " << 42 << false;
        QTest::newRow("first of two") << "a"
                                      << "<a>1</a><a>2</a>"
                                      << "1" << 1 << false;
        QTest::newRow("missing") << "a"
                                 << "<b>1</b>"
                                 << "" << -1 << true;
        // A closing tag before the opening one does not enclose anything, so x is not returned and
        // every reader gives its default.
        QTest::newRow("closing first") << "a"
                                       << "</a>x<a>"
                                       << "" << -1 << true;
        QTest::newRow("other letter case") << "a"
                                           << "<A>1</A>"
                                           << "" << -1 << true;
        // The readers treat bad content differently: the integer falls back to -1 as if the
        // element were missing, but the Boolean becomes false, since its default is for a missing
        // element.
        QTest::newRow("not a number") << "a"
                                      << "<a>1x</a>"
                                      << "1x" << -1 << false;
        QTest::newRow("yes") << "a"
                             << "<a>yes</a>"
                             << "yes" << -1 << true;
        QTest::newRow("y with blanks") << "a"
                                       << "<a> y </a>"
                                       << " y " << -1 << true;
        QTest::newRow("one is not true") << "a"
                                         << "<a>1</a>"
                                         << "1" << 1 << false;
    }

    void elementReaders()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, element);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        QCOMPARE(XMLElementText(name, text), element);
        // An empty result from XMLElementText stands for a missing element here, so XMLGetText
        // must then return its default.
        QCOMPARE(XMLGetText(name, text, QStringLiteral("dflt")),
            element.isEmpty() ? QStringLiteral("dflt") : element);
        QCOMPARE(XMLGetInt(name, text, -1), integer);
        QCOMPARE(XMLGetBool(name, text, true), boolean);
    }

    // Positions count from 1, and 0 as start means no tag was found. The position column is where
    // the scan stands afterwards, which is what a caller passes in to continue.
    void nextTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("position");
        // The < is character 3 and the > character 10, so scanning goes on at 11. The name comes
        // back trimmed and in upper case.
        QTest::newRow("opening") << "ab< File >x" << 1 << 1 << "FILE" << 3 << 11;
        QTest::newRow("closing") << "</b>" << 1 << 2 << "B" << 1 << 5;
        // Starting at 4 skips <a> entirely, but start and position still count from the beginning
        // of the text, not from the starting point.
        QTest::newRow("from a position") << "<a><b>" << 4 << 1 << "B" << 4 << 7;
        // Nothing splits a name from its attributes, so a tag with attributes does not compare
        // equal to the bare name.
        QTest::newRow("attributes belong to the name") << "<a x=1>" << 1 << 1 << "A X=1" << 1 << 8;
        QTest::newRow("empty text") << "" << 1 << 3 << "" << 0 << 1;
        // Without a complete tag the position ends one past the text, here 5 for four characters.
        // The unclosed tag below gives the same result.
        QTest::newRow("no tag") << "text" << 1 << 4 << "" << 0 << 5;
        QTest::newRow("unclosed") << "x<ab" << 1 << 4 << "" << 0 << 5;
        // When a > comes before any <, the position stays on the offending character, the third,
        // so that an error message can name it.
        QTest::newRow("right before left") << "ab>c<d>" << 1 << 5 << "" << 0 << 3;
        // A second < before the closing > is an error, and the position is that of the second one,
        // again 3.
        QTest::newRow("left before right") << "<a<b>" << 1 << 7 << "" << 0 << 3;
        // The longest name accepted has 256 characters, yet only 255 are returned. The scan still
        // passes the whole tag: 258 characters in all, so it continues at 259.
        QTest::newRow("256 characters")
            << QStringLiteral("<") + QString(256, QLatin1Char('n')) + QStringLiteral(">") << 1 << 1
            << QString(255, QLatin1Char('N')) << 1 << 259;
        // One character more is an error instead of a longer cut. The position stays at 1, on the
        // tag itself, and no name is returned.
        QTest::newRow("257 characters")
            << QStringLiteral("<") + QString(257, QLatin1Char('n')) + QStringLiteral(">") << 1 << 8 << "" << 0
            << 1;
    }

    void nextTag()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, result);
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, position);
        int at = from;
        // XMLNextTag takes the position by reference and moves it, so a copy is passed and
        // compared with the expected one afterwards.
        const TTag tag = XMLNextTag(text, at);
        QCOMPARE(int(tag.Result), result);
        QCOMPARE(tag.Name, name);
        QCOMPARE(tag.Start, start);
        QCOMPARE(at, position);
    }

    // A row gives the first element of a text, split into name, content and whatever follows it.
    // On each failing row name, content and rest are all empty, so the status alone tells what
    // happened.
    void parseElement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tagName");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("rest");
        // Inner elements stay in the content as raw text, to be parsed in turn. The rest begins
        // directly after the matching closing tag, which lets a caller read a list of elements one
        // after another.
        QTest::newRow("nested") << "<a>x<b>y</b></a>tail"
                                << "A"
                                << "x<b>y</b>"
                                << "OK"
                                << "tail";
        QTest::newRow("names compared upper-cased") << "<file>1</FILE>"
                                                    << "FILE"
                                                    << "1"
                                                    << "OK"
                                                    << "";
        QTest::newRow("no opening tag") << "x>"
                                        << ""
                                        << ""
                                        << "No Opening ATag"
                                        << "";
        QTest::newRow("closing tag first") << "</a>"
                                           << ""
                                           << ""
                                           << "No Opening ATag"
                                           << "";
        // The closing tag is matched with the innermost element still open: b is open when </a>
        // arrives, so the message names B and A, both in upper case.
        QTest::newRow("unmatched") << "<a><b></a>"
                                   << ""
                                   << ""
                                   << "Un Matched Tags, Open:B Close:A"
                                   << "";
        QTest::newRow("end of text") << "<a>text"
                                     << ""
                                     << ""
                                     << "AXML End Of File "
                                     << "";
        // The number counts from 1 in the whole text: in <a>x>y the stray > is character 5.
        QTest::newRow("right before left") << "<a>x>y</a>"
                                           << ""
                                           << ""
                                           << "AXML Right Before Left Error at 5"
                                           << "";
        // The number is the place of the second <, character 6, and not of the tag that was left
        // open at 4.
        QTest::newRow("left before right") << "<a><b<c></a>"
                                           << ""
                                           << ""
                                           << "AXML Left Before Right 6"
                                           << "";
        QTest::newRow("name too long")
            << QStringLiteral("<a><") + QString(257, QLatin1Char('n')) + QStringLiteral("></a>") << ""
            << ""
            << "AXML Name To Long 4"
            << "";
        // Opening tags alone would nest without end. Having more of them than MaxParseSteps makes
        // the step limit end the parse before the end of the text can.
        QTest::newRow("bounded") << QStringLiteral("<a>").repeated(MaxParseSteps + 10) << ""
                                 << ""
                                 << "Infinite Loop:50000"
                                 << "";
    }

    void parseElement()
    {
        QFETCH(QString, text);
        QFETCH(QString, tagName);
        QFETCH(QString, content);
        QFETCH(QString, status);
        QFETCH(QString, rest);
        const TElement element = XMLParseElement(text);
        QCOMPARE(element.Status, status);
        QCOMPARE(element.TagName, tagName);
        QCOMPARE(element.Content, content);
        QCOMPARE(element.Rest, rest);
    }

    // Parses two answers into one object: the first shows how header elements become fields, the
    // second that values from an earlier answer do not linger.
    void parseHeaderFields()
    {
        TXMLResponse response;
        QVERIFY(response.ParseResponse(
            Answer(QStringLiteral("<status>error</status><errormsg>No &amp; "
                                  "job</errormsg><String2>big</String2><string2>small</string2>"
                                  "<String5>five</String5><integer1>7</integer1><filecount>3</filecount>"))));
        // The first header has no request element, so this is the default the parser fills in.
        QCOMPARE(response.request, QStringLiteral("request"));
        QCOMPARE(response.status, QStringLiteral("ERROR"));
        // A status of error, in any of the forms that upper-case to ERROR, is enough to set the
        // flag; this header has no error element.
        QVERIFY(response.error);
        QCOMPARE(response.errormsg, QStringLiteral("No & job"));
        // String2 and string2 are different elements, told apart by letter case. Ignoring case
        // would pick up big, which comes first.
        QCOMPARE(response.string2, QStringLiteral("small"));
        QCOMPARE(response.String5, QStringLiteral("five"));
        QCOMPARE(response.integer1, 7);
        QCOMPARE(response.filecount, 3);
        // The filecount in the header is a separate value and must not set the number of file
        // entries.
        QCOMPARE(response.numfiles, 0);

        QVERIFY(response.ParseResponse(Answer(QStringLiteral("<request>r</request><error>yes</error>"))));
        // This header has neither status nor errormsg, so both must be empty again. The error flag
        // now comes from the error element alone.
        QCOMPARE(response.status, QString());
        QVERIFY(response.error);
        QCOMPARE(response.errormsg, QString());
    }

    // A status outside a header does not count, and the header tag is matched by exact letter
    // case, so <HEADER> is the same as none.
    void headerMissing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "<velmora_response><status>OK</status></velmora_response>";
        QTest::newRow("upper case") << "<HEADER><status>OK</status></HEADER>";
        QTest::newRow("empty") << "";
    }

    void headerMissing()
    {
        QFETCH(QString, text);
        TXMLResponse response;
        // Set beforehand to show that a response without a header is refused before any field is
        // cleared.
        response.string1 = QStringLiteral("kept");
        QVERIFY(!response.ParseResponse(text));
        QCOMPARE(response.message, QStringLiteral("Response HEADER tag not found"));
        QCOMPARE(response.string1, QStringLiteral("kept"));
    }

    // The count inside the files element fixes how many entries there are; the elements then fill
    // them in order. The rows show what remains when the two disagree or an element is bad.
    void filesList_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("valid"); // one letter per entry: v valid, - empty
        const QString count2 = QStringLiteral("<numfiles>2</numfiles>");
        const QString count3 = QStringLiteral("<numfiles>3</numfiles>");
        const QString a = FileElement(QStringLiteral("FILE"), QStringLiteral("a.rtf"));
        // Opens as file and closes as FILE, which must still be accepted because tag names are
        // compared in upper case.
        const QString b
            = FileElement(QStringLiteral("file"), QStringLiteral("b.rtf"), QStringLiteral("FILE"));
        QTest::newRow("two") << count2 + a + b << true << "OK"
                             << "vv";
        // A well-formed element of another name makes the parse fail, yet the entry read before it
        // stays valid.
        QTest::newRow("a DIR element") << count2 + a + FileElement(QStringLiteral("DIR"), QStringLiteral("d"))
                                       << false << "Invalid tag found: DIR"
                                       << "v-";
        // A broken element ends the list without failing the parse. The third element is good but
        // can't be reached, so entries two and three stay empty while numfiles remains 3.
        QTest::newRow("broken second of three") << count3 + a
                + FileElement(QStringLiteral("FILE"), QStringLiteral("x"), QStringLiteral("DIR")) + b
                                                << true << "Un Matched Tags, Open:FILE Close:DIR"
                                                << "v--";
        QTest::newRow("fewer than counted") << count3 + a << true << "No Opening ATag"
                                            << "v--";
        // Without a count no entry is read, even though an element is there, and the message stays
        // empty.
        QTest::newRow("no count") << a << true << ""
                                  << "";
    }

    void filesList()
    {
        QFETCH(QString, files);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(QString, valid);
        TXMLResponse response;
        QCOMPARE(response.ParseResponse(Answer(QStringLiteral("<status>OK</status>"),
                     QStringLiteral("<files>") + files + QStringLiteral("</files>"))),
            result);
        QCOMPARE(response.message, message);
        // The length of valid doubles as the expected count, so "v--" stands for three entries of
        // which one was filled.
        QCOMPARE(response.numfiles, int(valid.size()));
        // Entries are numbered from 1 while the letters start at 0, hence the i - 1.
        for (int i = 1; i <= valid.size(); ++i)
            QCOMPARE(response.File(i).valid, valid.at(i - 1) == QLatin1Char('v'));
        // Skipped for the row without entries. In the other rows the first element is the one
        // built for a.rtf, with the fixed size and zipped flag of FileElement; encrypted is not in
        // it and must read as false.
        if (valid.startsWith(QLatin1Char('v'))) {
            QCOMPARE(response.File(1).filename, QStringLiteral("a.rtf"));
            QCOMPARE(response.File(1).size, 12);
            QVERIFY(response.File(1).zipped);
            QVERIFY(!response.File(1).encrypted);
        }
    }

    // Sends more entries and longer names than the response keeps. Both must be cut to the limits,
    // with the parse still succeeding and the last kept entry filled in.
    void filesListIsBounded()
    {
        QString files = QStringLiteral("<numfiles>600</numfiles>");
        for (int i = 0; i < 600; ++i)
            files += FileElement(QStringLiteral("FILE"), QString(300, QLatin1Char('n')));
        TXMLResponse response;
        QVERIFY(response.ParseResponse(Answer(QStringLiteral("<status>OK</status>"),
            QStringLiteral("<files>") + files + QStringLiteral("</files>"))));
        QCOMPARE(response.numfiles, TXMLResponse::MaxFiles);
        QVERIFY(response.File(TXMLResponse::MaxFiles).valid);
        QCOMPARE(response.File(TXMLResponse::MaxFiles).filename.size(), TXMLResponse::MaxFileText);
    }
};

// No application object is created, which is enough here because the tests only handle strings.
// The moc output is included below because the class is defined in this source file.
QTEST_APPLESS_MAIN(TestXMLDocuments)
#include "testxmldocuments.moc"
