#include "data/TIndexExpression.h"

#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"

#include <QDate>
#include <QDateTime>
#include <functional>

namespace vmr::data {

struct TIndexExpression::TNode {
    enum class TKind { Field, Upper, Dtos, Str, Left };
    TKind Kind = TKind::Field;
    int Field = -1; // Field, Dtos, Str
    std::unique_ptr<TNode> Inner; // Upper, Left
    int Length = 10; // Str, Left
    int Decimals = 0; // Str
};

namespace {

QString NumberText(double value, int length, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.size() > length) {
        return QString(length, QLatin1Char('*'));
    }
    return text.rightJustified(length, QLatin1Char(' '));
}

} // namespace

class TIndexExpressionParser {
public:
    TIndexExpressionParser(const QString& text, const QList<TFieldDef>& fields, const QString& expression)
        : FText(text.trimmed()), FFields(fields), FExpression(expression)
    {
    }

    std::unique_ptr<TIndexExpression::TNode> Segment()
    {
        using TNode = TIndexExpression::TNode;
        auto node = std::make_unique<TNode>();
        const QString word = Word();
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == QLatin1Char('(')) {
            ++FPos;
            const QString function = word.toUpper();
            if (function == QLatin1String("UPPER") || function == QLatin1String("LEFT")) {
                node->Kind = function == QLatin1String("UPPER") ? TNode::TKind::Upper : TNode::TKind::Left;
                node->Inner = Segment();
                if (node->Kind == TNode::TKind::Left) {
                    Expect(QLatin1Char(','));
                    node->Length = Number(1, 255);
                }
            } else if (function == QLatin1String("DTOS") || function == QLatin1String("STR")) {
                node->Kind = function == QLatin1String("DTOS") ? TNode::TKind::Dtos : TNode::TKind::Str;
                node->Field = FieldIndex(Word());
                const TFieldType type = FFields[node->Field].Type;
                if (node->Kind == TNode::TKind::Dtos && type != TFieldType::Date
                    && type != TFieldType::TimeStamp) {
                    Refuse();
                }
                if (node->Kind == TNode::TKind::Str) {
                    if (!IsNumeric(type)) {
                        Refuse();
                    }
                    if (Accept(QLatin1Char(','))) {
                        node->Length = Number(1, 255);
                        if (Accept(QLatin1Char(','))) {
                            node->Decimals = Number(0, node->Length);
                        }
                    }
                }
            } else {
                Refuse();
            }
            Expect(QLatin1Char(')'));
            return node;
        }
        node->Kind = TNode::TKind::Field;
        node->Field = FieldIndex(word);
        const TFieldType type = FFields[node->Field].Type;
        if (type == TFieldType::Memo || type == TFieldType::Binary) {
            Refuse();
        }
        return node;
    }

    bool AtEnd()
    {
        SkipBlanks();
        return FPos >= FText.size();
    }

    [[noreturn]] void Refuse() const
    {
        RaiseAdsError(AdsErrorCodes::Unsupported,
            QStringLiteral("The index expression \"%1\" is not supported: use field names joined by \"+\" "
                           "(\";\" in ADT tables) with UPPER(), DTOS(), STR() and LEFT()")
                .arg(FExpression));
    }

    static bool IsNumeric(TFieldType type)
    {
        return type == TFieldType::Numeric || type == TFieldType::Double || type == TFieldType::Integer
            || type == TFieldType::AutoInc;
    }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos].isSpace()) {
            ++FPos;
        }
    }

    QString Word()
    {
        SkipBlanks();
        const qsizetype start = FPos;
        while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_'))
            && FText[FPos].unicode() < 128) {
            ++FPos;
        }
        if (FPos == start) {
            Refuse();
        }
        return FText.mid(start, FPos - start);
    }

    int Number(int minimum, int maximum)
    {
        bool ok = false;
        const int value = Word().toInt(&ok);
        if (!ok || value < minimum || value > maximum) {
            Refuse();
        }
        return value;
    }

    bool Accept(QChar c)
    {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    void Expect(QChar c)
    {
        if (!Accept(c)) {
            Refuse();
        }
    }

    int FieldIndex(const QString& name) const
    {
        for (int i = 0; i < FFields.size(); ++i) {
            if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        Refuse();
    }

    QString FText;
    const QList<TFieldDef>& FFields;
    QString FExpression;
    qsizetype FPos = 0;
};

TIndexExpression::TIndexExpression(const QString& expression, const QList<TFieldDef>& fields, bool adt)
{
    QString joined = expression;
    joined.replace(QLatin1Char(';'), QLatin1Char('+'));
    const QStringList parts = joined.split(QLatin1Char('+'));
    std::function<void(const TNode&)> collect = [&](const TNode& node) {
        if (node.Inner) {
            collect(*node.Inner);
        } else if (!FKeyFields.contains(node.Field)) {
            FKeyFields.append(node.Field);
        }
    };
    for (const QString& part : parts) {
        TIndexExpressionParser parser(part, fields, expression);
        if (parser.AtEnd()) {
            parser.Refuse();
        }
        auto node = parser.Segment();
        if (!parser.AtEnd()) {
            parser.Refuse();
        }
        collect(*node);
        FSegments.push_back(std::move(node));
    }
    FFields = fields;
    FAdt = adt;
}

TIndexExpression::~TIndexExpression() = default;
TIndexExpression::TIndexExpression(TIndexExpression&&) noexcept = default;
TIndexExpression& TIndexExpression::operator=(TIndexExpression&&) noexcept = default;

int TIndexExpression::SegmentCount() const
{
    return static_cast<int>(FSegments.size());
}

QString TIndexExpression::NodeText(const TNode& node, const QList<QVariant>& values) const
{
    switch (node.Kind) {
    case TNode::TKind::Upper:
        return NodeText(*node.Inner, values).toUpper();
    case TNode::TKind::Left:
        return NodeText(*node.Inner, values).left(node.Length);
    case TNode::TKind::Dtos: {
        const QDate date = FFields[node.Field].FromStored(values.value(node.Field)).toDate();
        return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString(8, Pad());
    }
    case TNode::TKind::Str:
        return NumberText(values.value(node.Field).toDouble(), node.Length, node.Decimals);
    case TNode::TKind::Field:
        break;
    }
    const TFieldDef& field = FFields[node.Field];
    const QVariant value = field.FromStored(values.value(node.Field));
    switch (field.Type) {
    case TFieldType::Char:
        return value.toString().left(field.Length).leftJustified(field.Length, Pad());
    case TFieldType::Date:
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("yyyyMMdd"))
                                        : QString(8, Pad());
    case TFieldType::TimeStamp:
        return value.toDateTime().isValid() ? value.toDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                                            : QString(17, Pad());
    case TFieldType::Logical:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case TFieldType::Numeric:
        return NumberText(value.toDouble(), field.Length > 0 ? field.Length : 20, field.Decimals);
    case TFieldType::Double:
        return NumberText(value.toDouble(), 24, 6);
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return NumberText(value.toDouble(), 11, 0);
    case TFieldType::Memo:
    case TFieldType::Binary:
        break;
    }
    return {};
}

QString TIndexExpression::KeyText(const QList<QVariant>& values, int segments) const
{
    QString key;
    const int count = segments > 0 ? std::min(segments, SegmentCount()) : SegmentCount();
    for (int i = 0; i < count; ++i) {
        key += NodeText(*FSegments[static_cast<size_t>(i)], values);
    }
    return key;
}

} // namespace vmr::data
