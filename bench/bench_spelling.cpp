// Spell checking speed on a generated report of about 20 pages: the whole check as the
// spelling dialog walks it, the live check of one paragraph as the editor underlines it while
// typing, loading the dictionaries, and writing the report as fixed-width text. The best of
// a few runs counts.
//
//   bench_spelling [DICTIONARY-FOLDER]        (default /usr/share/hunspell)

#include "reports/layout/TPaginator.h"
#include "reports/model/TReportDocument.h"
#include "reports/plaintext/TWPVmrWriter.h"
#include "reports/spelling/TSpellChecker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <functional>

using namespace vmr::reports;

namespace {

constexpr int Runs = 5;

const char* const Sentences[] = {
    "The patient is a 64-year-old woman seen today for follow-up of hypothyroidism and nocturia.",
    "She reports fatigue, cold intolerance and a weight gain of about four kilograms over three months.",
    "Current medications include levothyroxine 75 mcg daily, tamsulosin 0.4 mg at night and apixaban.",
    "On examination the thyroid is not enlarged; there is no hepatosplenomegaly or peripheral edema.",
    "Laboratory results recieved today show a TSH of 6.8 mIU/L and a low normal free T4.",
    "The impression is under-replacement of levothyroxine with secondary nocturia of uncertain cause.",
    "We will increase the dose to 100 mcg daily and repeat the thyroid function tests in six weeks.",
    "A bladder diary was explained and the patient will return to clinic after the the repeat tests.",
};

double BestMilliseconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QString Paragraph(int index)
{
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QString::fromLatin1(Sentences[(index + i) % std::size(Sentences)]) + QLatin1Char(' ');
    return text.trimmed();
}

// Every problem of the text, found as the spelling dialog finds them.
int CountProblems(const TSpellChecker& checker, const QTextDocument& text)
{
    int count = 0;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QString paragraph = block.text();
        int from = 0;
        while (const auto found = checker.NextProblem(paragraph, from)) {
            ++count;
            from = found->Start + found->Length;
        }
    }
    return count;
}

// What the live check does for one paragraph.
int UnderlinedWords(const TSpellChecker& checker, const QString& paragraph)
{
    int count = 0;
    for (const auto& [start, length] : TSpellChecker::Words(paragraph))
        count += checker.IsCorrect(paragraph.mid(start, length)) ? 0 : 1;
    return count;
}

// About as many words as the report, drawn at random from the dictionary's own word list with
// every twentieth one misspelt, so that the check meets the dictionary's variety.
QString VariedText(const QString& dictionaryFile, int words)
{
    QFile file(dictionaryFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList list;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line.left(line.indexOf('/')));
        if (word.size() > 2 && word.front().isLower())
            list.append(word);
    }
    QRandomGenerator random(24);
    QString text;
    for (int i = 0; i < words && !list.isEmpty(); ++i) {
        QString word = list.at(random.bounded(static_cast<int>(list.size())));
        if (i % 20 == 0)
            std::swap(word[1], word[2]);
        text += word + (i % 15 == 14 ? QStringLiteral(".\n") : QStringLiteral(" "));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString dictionaries
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/hunspell");

    TReportDocument report;
    QTextCursor cursor(&report.Body());
    int words = 0;
    for (int i = 0; i < 130; ++i) {
        if (i > 0)
            cursor.insertBlock();
        const QString paragraph = Paragraph(i);
        words += static_cast<int>(TSpellChecker::Words(paragraph).size());
        cursor.insertText(paragraph);
    }
    const int pages = TPaginator(report).PageCount();

    QTemporaryDir files;
    TSpellChecker checker;
    const double setup = BestMilliseconds([&] { checker.Setup(dictionaries, QString(), files.path()); });
    if (!checker.HasDictionary()) {
        std::fprintf(stderr, "%s\n", qPrintable(checker.MissingDictionaryMessage()));
        return 1;
    }
    int problems = 0;
    const double whole = BestMilliseconds([&] { problems = CountProblems(checker, report.Body()); });
    QTextDocument varied(VariedText(dictionaries + QStringLiteral("/en_US.dic"), words));
    int variedProblems = 0;
    const double wholeVaried = BestMilliseconds([&] { variedProblems = CountProblems(checker, varied); });
    const QString paragraph = report.Body().begin().text();
    int underlined = 0;
    const double live = BestMilliseconds([&] { underlined = UnderlinedWords(checker, paragraph); });
    QByteArray plain;
    const double writer = BestMilliseconds([&] { plain = TWPVmrWriter().Write(report); });

    std::printf("report: %d pages, %d words, %d problems found (%s medical list)\n", pages, words, problems,
        checker.MedicalWordsLoaded() ? "with" : "without");
    std::printf("load dictionaries:          %8.2f ms\n", setup);
    std::printf("check the whole report:     %8.2f ms   (goal < 100 ms)\n", whole);
    std::printf(
        "as many dictionary words:   %8.2f ms   (%d problems; goal < 100 ms)\n", wholeVaried, variedProblems);
    std::printf("live check, one paragraph:  %8.3f ms   (%d words, %d underlined; goal < 5 ms)\n", live,
        static_cast<int>(TSpellChecker::Words(paragraph).size()), underlined);
    std::printf("fixed-width text:           %8.2f ms   (%lld bytes)\n", writer,
        static_cast<long long>(plain.size()));
    if (qEnvironmentVariableIsSet("BENCH_PLAIN_OUT"))
        std::fwrite(plain.constData(), 1, plain.size(), stderr);
    return 0;
}
