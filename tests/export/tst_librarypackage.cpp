/*
 * Writes a three-sheet workbook through LibraryPackage, closes it, then opens the file with
 * ZipReader and checks the XML found inside. Each part is parsed into a tree of Node values, and
 * the test follows the links between parts by id or position: workbook to relations to sheet part,
 * and cell format to number format, font and fill. The style indices collected while writing are
 * the one thing carried over from the writing half to the reading half. A second, table-driven
 * test checks how part names map to sheet numbers.
 */
#include "export/librarypackage.h"
#include "export/zippackage.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>

using namespace tabulo::exporting;

namespace {

// An element of a part's XML with what is inside it.
struct Node
{
    QString name;
    std::map<QString, QString> attributes;
    QString text;
    std::vector<Node> children;

    // Direct children only, in document order. The pointers lead into this node's own vector, so
    // they hold only while the node lives and its children are not changed.
    std::vector<const Node *> all(QStringView childName) const
    {
        std::vector<const Node *> found;
        for (const Node &child : children) {
            if (child.name == childName)
                found.push_back(&child);
        }
        return found;
    }
    const Node *child(QStringView childName) const
    {
        const std::vector<const Node *> found = all(childName);
        return found.empty() ? nullptr : found.front();
    }
    // A missing attribute and an empty one both come back as an empty string.
    QString attribute(QStringView key) const
    {
        const auto it = attributes.find(key.toString());
        return it == attributes.end() ? QString() : it->second;
    }
};

// Each call reads up to the end tag of its own node. The recursive call consumes a child's end
// tag, so an end tag seen here closes this node. After a parse error every level returns, and
// parse() checks for the error.
void readChildren(QXmlStreamReader &xml, Node &node)
{
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() || xml.atEnd())
            return;
        if (xml.isCharacters())
            node.text += xml.text();
        if (!xml.isStartElement())
            continue;
        Node child;
        // Qualified names keep their prefix, so callers ask for "r:id" or "dc:title" just as the
        // file spells them.
        child.name = xml.qualifiedName().toString();
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            child.attributes[attribute.qualifiedName().toString()] = attribute.value().toString();
        readChildren(xml, child);
        node.children.push_back(std::move(child));
    }
}

// The root element of a part.
Node parse(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    Node document;
    readChildren(xml, document);
    // Bytes that do not parse give a Node without a name or children, as does a missing part,
    // whose bytes are empty.
    if (xml.hasError() || document.children.size() != 1)
        return {};
    return document.children.front();
}

} // namespace

namespace tabulo::exporting {
// QCOMPARE finds this by argument-dependent lookup, hence the namespace, and prints both looks
// when they differ. Qt Test frees the returned array.
char *toString(const CellFormat &look)
{
    return QTest::toString(
        QStringLiteral("%1%2 fill %3")
            .arg(look.numberFormat, look.bold ? QStringLiteral(" bold") : QString())
            .arg(look.fill, 0, 16));
}
} // namespace tabulo::exporting

// What the workbook's writing relies on in the package that the workbook library
// writes. A failure here means that the library's version in use writes its package
// otherwise: LibraryPackage must follow it before a workbook can be trusted again.
class TestLibraryPackage final : public QObject
{
    Q_OBJECT

private slots:
    void package_partsStylesAndNames_areWhereTheWriterLooks();
    void sheetOfPart_data();
    void sheetOfPart();
};

void TestLibraryPackage::package_partsStylesAndNames_areWhereTheWriterLooks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.xlsx"));
    // The looks mix number format, weight and fill, so that each lookup in lookAt is put to use. A
    // fill of -1 means no solid fill.
    const std::vector<CellFormat> looks{
        {QStringLiteral("0.000;[Red]-0.000"), true, -1},
        {QStringLiteral("General"), false, 0x12AB34},
        {QStringLiteral("dd/mm/yyyy"), true, 0xE0E0E0},
        {QStringLiteral("#,##0.00"), false, -1},
    };
    std::vector<int> styles;
    {
        LibraryPackage library(path, dir.path());
        library.addSheet(QStringLiteral("First"), std::nullopt);
        // Rows and columns count from 0: rows 2 to 9 and columns 1 to 4 are B3:E10 in the file,
        // and the title rows 0 to 3 below are $1:$4.
        library.addSheet(QStringLiteral("It's (2)"), sheetxml::Rectangle{2, 1, 9, 4});
        library.addSheet(QStringLiteral("Third"), std::nullopt, LibraryPackage::RowRange{0, 3});
        library.setProperties(QStringLiteral("A title"), QStringLiteral("Its subject"));
        for (const CellFormat &look : looks)
            styles.push_back(library.styleOf(look));
        QCOMPARE(library.styleOf(looks[1]), styles[1]); // the same look, the same index
        library.close(dir.path());
    }

    ZipReader package(path);
    std::map<QByteArray, QByteArray> parts;
    for (const ZipEntry &entry : package.entries())
        parts[entry.name] = package.contents(entry);
    const Node workbook = parse(parts["xl/workbook.xml"]);
    const Node relations = parse(parts["xl/_rels/workbook.xml.rels"]);
    const Node types = parse(parts["[Content_Types].xml"]);
    const Node styleSheet = parse(parts["xl/styles.xml"]);
    QCOMPARE(workbook.name, QStringLiteral("workbook"));

    // The n-th sheet's XML is the part sheetOfPart names n, and no other part is a
    // sheet's.
    const Node *sheets = workbook.child(u"sheets");
    QVERIFY(sheets);
    QStringList names;
    for (const Node *sheet : sheets->all(u"sheet")) {
        names << sheet->attribute(u"name");
        QString target;
        // The sheet's r:id leads to its relation, whose Target is relative to xl/. Without a match
        // the target stays empty and names no part.
        for (const Node *relation : relations.all(u"Relationship")) {
            if (relation->attribute(u"Id") == sheet->attribute(u"r:id"))
                target = QStringLiteral("xl/") + relation->attribute(u"Target");
        }
        // The name was appended above, so the size is this sheet's number counted from 1.
        QCOMPARE(LibraryPackage::sheetOfPart(target.toUtf8()), int(names.size()));
        // count() does not insert; parts[target] would create the very entry being looked for.
        QVERIFY2(parts.count(target.toUtf8()), qPrintable(target));
        bool typed = false;
        // Content types name parts with a leading slash, as in /xl/worksheets/sheet1.xml.
        for (const Node *override : types.all(u"Override"))
            typed = typed || override->attribute(u"PartName") == u'/' + target;
        QVERIFY2(typed, qPrintable(target));
    }
    QCOMPARE(names, QStringList({"First", "It's (2)", "Third"}));
    int sheetParts = 0;
    for (const auto &[name, bytes] : parts)
        sheetParts += LibraryPackage::sheetOfPart(name) > 0 ? 1 : 0;
    QCOMPARE(sheetParts, 3);

    // The index a look is given is its place in the style table, 0 the default format.
    std::map<QString, QString> codes{{QStringLiteral("0"), QStringLiteral("General")}};
    if (const Node *numFmts = styleSheet.child(u"numFmts")) {
        for (const Node *numFmt : numFmts->all(u"numFmt"))
            codes[numFmt->attribute(u"numFmtId")] = numFmt->attribute(u"formatCode");
    }
    const std::vector<const Node *> xfs = styleSheet.child(u"cellXfs")->all(u"xf");
    const std::vector<const Node *> fonts = styleSheet.child(u"fonts")->all(u"font");
    const std::vector<const Node *> fills = styleSheet.child(u"fills")->all(u"fill");
    // Turns a style index back into the look it stands for. The number format is found by its id,
    // font and fill by their position in their lists.
    auto lookAt = [&](int index) {
        CellFormat look;
        if (index < 0 || std::size_t(index) >= xfs.size())
            return CellFormat{QStringLiteral("(no such format)"), false, -1};
        const Node &xf = *xfs[std::size_t(index)];
        look.numberFormat = codes[xf.attribute(u"numFmtId")];
        // Bold is the mere presence of a b element in the font.
        look.bold = fonts.at(xf.attribute(u"fontId").toUInt())->child(u"b");
        const Node *pattern = fills.at(xf.attribute(u"fillId").toUInt())->child(u"patternFill");
        if (pattern && pattern->attribute(u"patternType") == u"solid") {
            const QString rgb = pattern->child(u"fgColor")->attribute(u"rgb");
            // The colour is alpha first: FF12AB34 loses its FF and gives 0x12AB34. Any other alpha
            // gives -2, which equals no expected fill.
            look.fill = rgb.startsWith(u"FF") ? rgb.mid(2).toInt(nullptr, 16) : -2;
        }
        return look;
    };
    QCOMPARE(lookAt(0), CellFormat{});
    for (std::size_t i = 0; i < looks.size(); ++i)
        QCOMPARE(lookAt(styles[i]), looks[i]);

    // The AutoFilter of the second sheet and the title rows of the third, declared in
    // the workbook.
    QStringList filters;
    if (const Node *definedNames = workbook.child(u"definedNames")) {
        // One string for each name: name|localSheetId|hidden|text. localSheetId counts from 0, so
        // the second sheet is 1, and an absent hidden attribute leaves nothing between its bars.
        for (const Node *name : definedNames->all(u"definedName"))
            filters << QStringList{name->attribute(u"name"), name->attribute(u"localSheetId"),
                                   name->attribute(u"hidden"), name->text}
                           .join(u'|');
    }
    // The apostrophe in the sheet's name is doubled inside the quoted reference.
    QCOMPARE(filters, QStringList({"_xlnm._FilterDatabase|1|1|'It''s (2)'!$B$3:$E$10",
                                   "_xlnm.Print_Titles|2||Third!$1:$4"}));

    // The document's properties, which the library copied.
    const Node core = parse(parts["docProps/core.xml"]);
    // A missing element compares as an empty string, so the test fails with a message instead of
    // following a null pointer.
    QCOMPARE(core.child(u"dc:title") ? core.child(u"dc:title")->text : QString(),
             QStringLiteral("A title"));
    QCOMPARE(core.child(u"dc:subject") ? core.child(u"dc:subject")->text : QString(),
             QStringLiteral("Its subject"));
}

// Qt Test runs sheetOfPart once for each row here. 0 is the answer for a part that is no sheet,
// which is why sheet numbers start at 1 and sheet0.xml is refused.
void TestLibraryPackage::sheetOfPart_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<int>("sheet");
    QTest::newRow("first") << QByteArray("xl/worksheets/sheet1.xml") << 1;
    QTest::newRow("twelfth") << QByteArray("xl/worksheets/sheet12.xml") << 12;
    // Holds "sheet1.xml" in its name, yet lies in a subfolder and ends otherwise, so a loose match
    // on the name would fail here.
    QTest::newRow("its relations") << QByteArray("xl/worksheets/_rels/sheet1.xml.rels") << 0;
    QTest::newRow("no number") << QByteArray("xl/worksheets/sheet.xml") << 0;
    QTest::newRow("sheet 0") << QByteArray("xl/worksheets/sheet0.xml") << 0;
    QTest::newRow("another folder") << QByteArray("xl/chartsheets/sheet1.xml") << 0;
    QTest::newRow("the workbook") << QByteArray("xl/workbook.xml") << 0;
}

void TestLibraryPackage::sheetOfPart()
{
    QFETCH(QByteArray, part);
    QFETCH(int, sheet);
    QCOMPARE(LibraryPackage::sheetOfPart(part), sheet);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLibraryPackage)
#include "tst_librarypackage.moc"
