// No two files that end up in one program define a class, struct, union or enum of one name at
// namespace scope (outside an anonymous namespace). Two such definitions break the one-definition
// rule without a word from compiler or linker: the linker keeps one copy of every inline function
// and template instance made for the name (a std::span's element access, a constructor), so one
// of the two types is then walked with the other's layout. A link-time-optimised build with
// -Werror=odr finds the same, at the price of a second build of the whole library; reading the
// sources finds it in a fraction of a second.
//
// The programs: the library (src/, with the test peers that tests and benchmarks link), each test
// program (a folder of tests/), each benchmark (a file of bench/) and each program of apps/.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// A namespace-scope type definition: its name with the named namespaces around it.
struct TTypeDefinition {
    QString Name;
    int Line;
};

// The text with comments, string and character literals and preprocessor lines blanked out
// (line ends kept, so that offsets still give line numbers).
QString CodeOnly(const QString& text)
{
    QString out = text;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (lineStart && c == '#') {
            qsizetype end = i;
            while (end < n && text[end] != '\n') {
                if (text[end] == '\\' && end + 1 < n && text[end + 1] == '\n')
                    ++end;
                ++end;
            }
            blank(i, end);
            i = end;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (!c.isSpace())
            lineStart = false;
        if (c == '/' && next == '/') {
            const qsizetype end = text.indexOf('\n', i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == '/' && next == '*') {
            const qsizetype end = text.indexOf("*/", i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == 'R' && next == '"' && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == '_'))) {
            const qsizetype open = text.indexOf('(', i + 2);
            const QString close = ')' + text.mid(i + 2, open - i - 2) + '"';
            const qsizetype end = text.indexOf(close, open);
            blank(i, end < 0 ? n : end + close.size());
            i = end < 0 ? n : end + close.size();
        } else if (c == '"' || (c == '\'' && (i == 0 || !text[i - 1].isLetterOrNumber()))) {
            qsizetype end = i + 1;
            while (end < n && text[end] != c && text[end] != '\n')
                end += text[end] == '\\' ? 2 : 1;
            blank(i, end + 1);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Every class, struct, union and enum a file defines at namespace scope, outside anonymous
// namespaces. Braces are followed with what opened them: a named or anonymous namespace, a
// linkage block, a type's body, or anything else (a function body, an initialiser), inside which
// nothing counts.
std::vector<TTypeDefinition> NamespaceScopeTypes(const QString& text)
{
    enum class TScope { Named, Anonymous, Linkage, Other };
    static const QRegularExpression namespaceHead(R"(^\s*(?:inline\s+)?namespace\s*([\w:]*)\s*$)");
    static const QRegularExpression linkageHead(R"(^\s*extern\s*$)");
    // The last word before the base list or the brace is the name (export macros come before it).
    static const QRegularExpression typeHead(
        R"(^\s*(?:template\s*<[^{]*>\s*)?(?:typedef\s+)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\w+\s+)*?([\w:]+)\s*(<[^{]*>)?\s*(?:final\s*)?(?::[^{]*)?$)");
    const QString code = CodeOnly(text);
    std::vector<TTypeDefinition> found;
    std::vector<std::pair<TScope, QString>> scopes;
    qsizetype statementStart = 0;
    auto atNamespaceScope = [&] {
        for (const auto& [scope, name] : scopes)
            if (scope != TScope::Named && scope != TScope::Linkage)
                return false;
        return true;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == ';') {
            statementStart = i + 1;
        } else if (c == '}') {
            if (!scopes.empty())
                scopes.pop_back();
            statementStart = i + 1;
        } else if (c == '{') {
            const QString head = code.mid(statementStart, i - statementStart).simplified();
            TScope scope = TScope::Other;
            QString name;
            if (const QRegularExpressionMatch m = namespaceHead.match(head); m.hasMatch()) {
                name = m.captured(1);
                scope = name.isEmpty() ? TScope::Anonymous : TScope::Named;
            } else if (linkageHead.match(head).hasMatch()) {
                scope = TScope::Linkage;
            } else if (const QRegularExpressionMatch t = typeHead.match(head); t.hasMatch() && atNamespaceScope()) {
                QStringList qualified;
                for (const auto& [s, n] : scopes)
                    if (s == TScope::Named)
                        qualified << n;
                qualified << t.captured(1) + t.captured(2).remove(' ');
                found.push_back({qualified.join("::"), int(code.left(i).count('\n')) + 1});
            }
            scopes.emplace_back(scope, name);
            statementStart = i + 1;
        }
    }
    return found;
}

// The source files of a folder of the checkout, at any depth, relative to the checkout.
QStringList SourcesUnder(const QString& folder)
{
    const QDir root(QStringLiteral(BRIMLET_SOURCE_DIR));
    QStringList files;
    QDirIterator it(root.filePath(folder), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

// The names a file defines at namespace scope, each with its first line; read once per file.
const std::map<QString, int>& DefinitionsOf(const QString& file)
{
    static std::map<QString, std::map<QString, int>> read;
    if (const auto known = read.find(file); known != read.end())
        return known->second;
    std::map<QString, int>& names = read[file];
    QFile f(QDir(QStringLiteral(BRIMLET_SOURCE_DIR)).filePath(file));
    if (f.open(QIODevice::ReadOnly)) {
        // A name defined twice in one file is the compiler's to find.
        for (const TTypeDefinition& d : NamespaceScopeTypes(QString::fromUtf8(f.readAll())))
            names.emplace(d.Name, d.Line);
    }
    return names;
}

// Each place of a name defined in more than one of the files, as "name: file:line, file:line".
QStringList TwiceDefined(const QStringList& files)
{
    std::map<QString, QStringList> places;
    for (const QString& file : files)
        for (const auto& [name, line] : DefinitionsOf(file))
            places[name] << QStringLiteral("%1:%2").arg(file).arg(line);
    QStringList twice;
    for (const auto& [name, where] : places)
        if (where.size() > 1)
            twice << QStringLiteral("%1: %2").arg(name, where.join(", "));
    return twice;
}

} // namespace

TEST(OneDefinition, TheScanTellsWhatIsDefinedAtNamespaceScope)
{
    const struct {
        const char* Text;
        QStringList Names;
    } cases[] = {
        {"struct TA { int X; };", {"TA"}},
        {"struct TA;", {}},
        {"namespace n { namespace m { class TB final : public TA { void f() { struct TLocal {}; } }; } }", {"n::m::TB"}},
        {"namespace { struct THidden {}; } struct TShown {};", {"TShown"}},
        {"enum class TOrder : uint8_t { First, Last }; enum TPlain { A };", {"TOrder", "TPlain"}},
        {"class TOuter { struct TInner {}; };", {"TOuter"}},
        {"constexpr TRow Rows[] = {{\"struct TNot {\"}, {1}};", {}},
        {"// struct TComment {\n/* union TAlso { */ union TU { int a; };", {"TU"}},
        {"#define MAKE struct TMacro {\nextern \"C\" { struct TC {}; }", {"TC"}},
        {"template <> struct std::hash<TKey> { size_t operator()(TKey) const; };", {"std::hash<TKey>"}},
        {"template <typename T> class TList : public TBase<T> { };", {"TList"}},
        {"int f(char c = '{') { return 0; } struct TAfter {};", {"TAfter"}},
        {"auto s = R\"(struct TRaw {)\"; struct TAfterRaw {};", {"TAfterRaw"}},
        {"class BRIMLET_EXPORT TExported { };", {"TExported"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const TTypeDefinition& d : NamespaceScopeTypes(QString::fromUtf8(c.Text)))
            names << d.Name;
        EXPECT_EQ(names, c.Names) << c.Text;
    }
}

TEST(OneDefinition, NoProgramDefinesOneTypeNameInTwoFiles)
{
    // Every program links the library; tests and benchmarks also link the shared test peers.
    const QStringList library = SourcesUnder("src") + SourcesUnder("tests/support");
    ASSERT_GT(library.size(), 100) << "the sources were not found";
    const QStringList twice = TwiceDefined(library);
    EXPECT_TRUE(twice.isEmpty()) << "defined in two files of the library:\n" << twice.join('\n').toStdString();

    // Each program's own files: a test program per folder of tests/ (with the tests' main), a
    // benchmark per file of bench/ (with the benchmarks' headers), each program of apps/.
    std::map<QString, QStringList> programs;
    const QDir root(QStringLiteral(BRIMLET_SOURCE_DIR));
    for (const QString& area : QDir(root.filePath("tests")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (area != "support" && area != "main" && area != "fixtures" && area != "fuzz")
            programs["test_" + area] = SourcesUnder("tests/" + area) + SourcesUnder("tests/main");
    const QStringList benchHeaders = QDir(root.filePath("bench")).entryList({"*.h"}, QDir::Files);
    for (const QString& file : QDir(root.filePath("bench")).entryList({"*.cpp"}, QDir::Files)) {
        QStringList own{"bench/" + file};
        for (const QString& header : benchHeaders)
            own << "bench/" + header;
        programs["bench_" + file.section('.', 0, 0)] = own;
    }
    for (const QString& app : QDir(root.filePath("apps")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        programs[app] = SourcesUnder("apps/" + app);
    EXPECT_GT(programs.size(), 10u);
    for (const auto& [program, own] : programs) {
        // Only what a program's own files share with the library or with each other counts; the
        // library's own pairs are told above.
        QStringList inProgram;
        for (const QString& line : TwiceDefined(library + own))
            if (std::any_of(own.begin(), own.end(), [&](const QString& f) { return line.contains(f + ':'); }))
                inProgram << line;
        EXPECT_TRUE(inProgram.isEmpty()) << "defined in two files of " << program.toStdString() << ":\n"
                                         << inProgram.join('\n').toStdString();
    }
}
