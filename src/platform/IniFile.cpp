/*
 * Reads and writes single values of an ini file without keeping a parsed copy: each call loads the
 * file as lines, finds the range of lines that belongs to the section and looks for the key inside
 * it. Reading and writing use the same matching helpers, so a write replaces the very line that a
 * read would have returned. A write then puts the whole list of lines back in one replacement.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <QFile>
#include <optional>

namespace {

// An unreadable file and an empty one both give an empty list, so a caller that must tell them
// apart asks for exists as well.
QStringList ReadLines(const QString& fileName, bool* exists = nullptr)
{
    QFile f(fileName);
    if (exists)
        *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    // Text that ends in a line break splits into one empty element too many: "a\nb\n" gives "a",
    // "b", "". WriteString adds the final break itself, so keeping that element would grow the
    // file by a blank line on each write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" -> name; not a section line -> nullopt
std::optional<QString> SectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || t.front() != u'[' || t.back() != u']')
        return std::nullopt;
    return t.mid(1, t.size() - 2).trimmed();
}

// The first "=" divides the line, so "a=b=c" holds the value "b=c" under the key "a".
bool KeyMatches(const QString& line, const QString& key, QString* value = nullptr)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    if (line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Lines [begin, end) of the section's body; begin is -1 when the section is missing.
void FindSection(const QStringList& lines, const QString& section, qsizetype& begin, qsizetype& end)
{
    begin = -1;
    end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name)
            continue;
        // Whatever its name, the next header ends the body: for "[A]", "x=1", "[B]" the range of A
        // is 1 to 2. A second "[A]" further down is therefore not looked at.
        if (begin >= 0) {
            end = i;
            return;
        }
        if (name->compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            begin = i + 1;
    }
}

}  // namespace

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& key,
                                   const UnicodeString& def) const
{
    const QStringList lines = ReadLines(fileName_);
    qsizetype begin, end;
    FindSection(lines, section, begin, end);
    if (begin < 0)
        return def;
    for (qsizetype i = begin; i < end; ++i) {
        QString value;
        if (KeyMatches(lines[i], key, &value)) {
            // The size check keeps a value that is one lone quote from counting as both ends of a
            // pair.
            if (value.size() >= 2 && ((value.front() == u'"' && value.back() == u'"')
                                      || (value.front() == u'\'' && value.back() == u'\'')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return def;
}

int TIniFile::ReadInteger(const UnicodeString& section, const UnicodeString& key, int def) const
{
    bool ok = false;
    const int v = ReadString(section, key, UnicodeString()).toInt(&ok, 10);
    return ok ? v : def;
}

void TIniFile::WriteString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value)
{
    // A line break would write lines of its own into the file.
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw Exception(QStringLiteral("Line break in the value of ") + key + QStringLiteral(" for ")
                        + fileName_);
    bool exists = false;
    QStringList lines = ReadLines(fileName_, &exists);
    // A file that exists but cannot be read looks empty here; going on would replace its whole
    // content with this one entry.
    if (exists && !QFile(fileName_).open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to write to ") + fileName_);
    const QString entry = key.trimmed() + u'=' + value;
    qsizetype begin, end;
    FindSection(lines, section, begin, end);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(entry);
    } else {
        // A new key goes after the last non-blank line of the section, ahead of the blank lines
        // before the next header. Starting at the header line, begin - 1, makes this work for an
        // empty section too.
        qsizetype at = -1, lastKey = begin - 1;
        for (qsizetype i = begin; i < end; ++i) {
            if (KeyMatches(lines[i], key)) {
                at = i;
                break;
            }
            if (!lines[i].trimmed().isEmpty())
                lastKey = i;
        }
        if (at >= 0)   // the stored key keeps its spelling
            lines[at] = lines[at].left(lines[at].indexOf(u'=')).trimmed() + u'=' + value;
        else
            lines.insert(lastKey + 1, entry);
    }
    if (!WriteFileAtomic(fileName_, (lines.join(u'\n') + u'\n').toUtf8()))
        throw Exception(QStringLiteral("Unable to write to ") + fileName_);
}

void TIniFile::WriteInteger(const UnicodeString& section, const UnicodeString& key, int value)
{
    WriteString(section, key, QString::number(value));
}
