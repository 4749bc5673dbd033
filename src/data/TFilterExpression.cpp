#include "data/TFilterExpression.h"

#include "data/AdsErrorCodes.h"
#include "data/Identifiers.h"
#include "data/SqlErrors.h"

namespace vmr::data {

namespace {

struct TToken {
    enum class TKind { Word, Text, Number, Symbol, End };
    TKind Kind = TKind::End;
    QString Value;
};

struct TOperand {
    QString Sql; // a column expression, empty for a literal
    int Field = -1;
    QVariant Literal;
};

class TFilterParser {
public:
    TFilterParser(const QString& filter, const QList<TFieldDef>& fields, QList<QVariant>& values)
        : FFilter(filter), FFields(fields), FValues(values)
    {
        Tokenize();
    }

    QString Parse()
    {
        QString sql = Or();
        if (Peek().Kind != TToken::TKind::End) {
            Refuse();
        }
        return sql;
    }

private:
    [[noreturn]] void Refuse() const
    {
        RaiseAdsError(AdsErrorCodes::Unsupported,
            QStringLiteral("The filter \"%1\" is not supported: compare fields with values, joined with "
                           "AND, OR and NOT")
                .arg(FFilter));
    }

    void Tokenize()
    {
        const QString& s = FFilter;
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype end = s.indexOf(c, i + 1);
                if (end < 0) {
                    Refuse();
                }
                FTokens.append({TToken::TKind::Text, s.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1].isDigit())) {
                qsizetype end = i + 1;
                while (end < s.size() && (s[end].isDigit() || s[end] == QLatin1Char('.'))) {
                    ++end;
                }
                FTokens.append({TToken::TKind::Number, s.mid(i, end - i)});
                i = end;
            } else if (c == QLatin1Char('.')) {
                const qsizetype end = s.indexOf(QLatin1Char('.'), i + 1);
                if (end < 0) {
                    Refuse();
                }
                FTokens.append({TToken::TKind::Word, s.mid(i, end - i + 1).toUpper()});
                i = end + 1;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                qsizetype end = i + 1;
                while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_'))) {
                    ++end;
                }
                FTokens.append({TToken::TKind::Word, s.mid(i, end - i)});
                i = end;
            } else {
                static const QStringList symbols
                    = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">="),
                        QStringLiteral("=="), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                        QStringLiteral("#"), QStringLiteral("("), QStringLiteral(")")};
                bool matched = false;
                for (const QString& symbol : symbols) {
                    if (QStringView(s).mid(i).startsWith(symbol)) {
                        FTokens.append({TToken::TKind::Symbol, symbol});
                        i += symbol.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    Refuse();
                }
            }
        }
    }

    const TToken& Peek() const
    {
        static const TToken end;
        return FPos < FTokens.size() ? FTokens[FPos] : end;
    }

    bool AcceptWord(const char* plain, const char* dotted)
    {
        const TToken& token = Peek();
        if (token.Kind == TToken::TKind::Word
            && (token.Value.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0
                || token.Value == QLatin1String(dotted))) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool AcceptSymbol(const char* symbol)
    {
        if (Peek().Kind == TToken::TKind::Symbol && Peek().Value == QLatin1String(symbol)) {
            ++FPos;
            return true;
        }
        return false;
    }

    QString Or()
    {
        QString sql = And();
        while (AcceptWord("OR", ".OR.")) {
            sql = QLatin1Char('(') + sql + QStringLiteral(" OR ") + And() + QLatin1Char(')');
        }
        return sql;
    }

    QString And()
    {
        QString sql = Not();
        while (AcceptWord("AND", ".AND.")) {
            sql = QLatin1Char('(') + sql + QStringLiteral(" AND ") + Not() + QLatin1Char(')');
        }
        return sql;
    }

    QString Not()
    {
        if (AcceptWord("NOT", ".NOT.")) {
            return QStringLiteral("(NOT ") + Not() + QLatin1Char(')');
        }
        if (AcceptSymbol("(")) {
            QString sql = Or();
            if (!AcceptSymbol(")")) {
                Refuse();
            }
            return sql;
        }
        return Comparison();
    }

    QString Comparison()
    {
        TOperand left = Operand();
        const TToken op = Peek();
        if (op.Kind != TToken::TKind::Symbol || op.Value == QLatin1String("(")
            || op.Value == QLatin1String(")")) {
            // A logical field on its own.
            if (left.Field >= 0 && FFields[left.Field].Type == TFieldType::Logical) {
                return left.Sql + QStringLiteral(" = ") + Bind(true, left.Field);
            }
            Refuse();
        }
        ++FPos;
        QString sqlOp = op.Value;
        if (sqlOp == QLatin1String("==")) {
            sqlOp = QStringLiteral("=");
        } else if (sqlOp == QLatin1String("!=") || sqlOp == QLatin1String("#")) {
            sqlOp = QStringLiteral("<>");
        }
        TOperand right = Operand();
        if (left.Sql.isEmpty() && right.Sql.isEmpty()) {
            Refuse();
        }
        const QString leftSql = left.Sql.isEmpty() ? Bind(left.Literal, right.Field) : left.Sql;
        const QString rightSql = right.Sql.isEmpty() ? Bind(right.Literal, left.Field) : right.Sql;
        return QLatin1Char('(') + leftSql + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') + rightSql
            + QLatin1Char(')');
    }

    QString Bind(const QVariant& literal, int field)
    {
        FValues.append(field >= 0 ? FFields[field].Normalized(literal) : literal);
        return QStringLiteral("?");
    }

    TOperand Operand()
    {
        const TToken token = Peek();
        ++FPos;
        TOperand operand;
        switch (token.Kind) {
        case TToken::TKind::Text:
            operand.Literal = token.Value;
            return operand;
        case TToken::TKind::Number:
            operand.Literal = token.Value.toDouble();
            return operand;
        case TToken::TKind::Word:
            if (token.Value == QLatin1String(".T.")
                || token.Value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                operand.Literal = true;
                return operand;
            }
            if (token.Value == QLatin1String(".F.")
                || token.Value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                operand.Literal = false;
                return operand;
            }
            if (token.Value.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0 && AcceptSymbol("(")) {
                TOperand inner = Operand();
                if (inner.Field < 0 || !AcceptSymbol(")")) {
                    Refuse();
                }
                inner.Sql = QStringLiteral("UPPER(") + inner.Sql + QLatin1Char(')');
                return inner;
            }
            for (int i = 0; i < FFields.size(); ++i) {
                if (FFields[i].Name.compare(token.Value, Qt::CaseInsensitive) == 0) {
                    operand.Field = i;
                    operand.Sql = QuoteIdentifier(FFields[i].Name);
                    return operand;
                }
            }
            Refuse();
        case TToken::TKind::Symbol:
        case TToken::TKind::End:
            break;
        }
        Refuse();
    }

    QString FFilter;
    const QList<TFieldDef>& FFields;
    QList<QVariant>& FValues;
    QList<TToken> FTokens;
    qsizetype FPos = 0;
};

} // namespace

TFilterExpression::TFilterExpression(const QString& filter, const QList<TFieldDef>& fields)
{
    FSql = TFilterParser(filter, fields, FValues).Parse();
}

} // namespace vmr::data
