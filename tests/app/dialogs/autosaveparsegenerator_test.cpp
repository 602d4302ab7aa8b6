// The "Autosave Name" dialog: the tag list, editing the pattern, and which
// patterns and folders OK lets through.

#include "app/dialogs/autosaveparsegenerator.h"
#include "app/qstringprinter.h"
#include "scans/scanhandler.h"
#include "support/messageboxanswer.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Looks up a child widget by type and object name. A missing child records a non-fatal failure
// that names it, and the null pointer is still returned to the caller.
template <typename T> T* find(const QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Presses OK in the dialog's button box with a real click, so the same checks run as for a user.
// Which boxes open in response is left to the dialog.
void clickOk(const autosaveParseGenerator& dialog)
{
    find<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// The list has to follow the ScanHandler registry entry by entry: the display name is the item
// text and the raw tag sits in Qt::UserRole. Both sizes are asserted at 15 first, so the loop
// compares lists of equal length. The two spot checks pin positions 2 and 14 independently of the
// registry the loop reads.
TEST(AutosaveParseGenerator, ListsTheRegistryTagsInOrder)
{
    const autosaveParseGenerator dialog(QStringLiteral("<nick>"), QString());
    EXPECT_EQ(dialog.windowTitle(), "Autosave Name");
    EXPECT_EQ(find<QLineEdit>(dialog, "text")->text(), "<nick>");
    const QList<AutosaveTag>& tags = ScanHandler::getInstance()->autosaveTags();
    auto* list = find<QListWidget>(dialog, "dictionnary");
    ASSERT_EQ(list->count(), 15);
    ASSERT_EQ(tags.size(), 15);
    for (int i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(list->item(i)->text(), tags[i].displayName);
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toString(), tags[i].tag);
    }
    EXPECT_EQ(list->item(2)->text(), "Full Date");
    EXPECT_EQ(list->item(14)->data(Qt::UserRole).toString(), "<eventThresholdLevel>");
}

TEST(AutosaveParseGenerator, DoubleClickInsertsTheTagAtTheCursor)
{
    autosaveParseGenerator dialog(QStringLiteral("ab"), QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* text = find<QLineEdit>(dialog, "text");
    auto* list = find<QListWidget>(dialog, "dictionnary");
    // value(0) yields null when findItems matches nothing, so the ASSERT below stops the test
    // before the item is used.
    QListWidgetItem* fullDate = list->findItems(QStringLiteral("Full Date"), Qt::MatchExactly).value(0);
    ASSERT_NE(fullDate, nullptr);
    // Scrolling first puts the item's rectangle inside the viewport, so the centre computed next
    // is a point the clicks can actually hit.
    list->scrollToItem(fullDate);
    const QPoint where = list->visualItemRect(fullDate).center();
    // A real double-click: the first click's press, then the double-click.
    const auto doubleClick = [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, where);
    };

    text->setCursorPosition(1);
    doubleClick();
    EXPECT_EQ(dialog.text(), "a<fulldate>b");

    // After the first insertion the text is "a<fulldate>b". Selecting index 0 with length 1 covers
    // the "a", and the double-click replaces the selection rather than inserting beside it, giving
    // "<fulldate><fulldate>b".
    text->setSelection(0, 1);
    doubleClick();
    EXPECT_EQ(dialog.text(), "<fulldate><fulldate>b");
}

// The default is compared both with the literal pattern and with defaultPattern(), so the button
// and the static function are held to the same string.
TEST(AutosaveParseGenerator, ClearEmptiesAndDefaultRestores)
{
    autosaveParseGenerator dialog(QStringLiteral("<nick>_x"), QString());
    dialog.show();
    find<QPushButton>(dialog, "clearButton")->click();
    EXPECT_EQ(dialog.text(), "");
    find<QPushButton>(dialog, "defaultButton")->click();
    EXPECT_EQ(dialog.text(), "<scantype>-<fulldate>");
    EXPECT_EQ(dialog.text(), autosaveParseGenerator::defaultPattern());
}

TEST(AutosaveParseGenerator, CancelClosesWithoutChecking)
{
    // The pattern holds ':' and an unpaired '<', and the folder is missing, so OK would raise
    // boxes. No answerer is installed, as in the accepted pattern cases, so Cancel has to reject
    // and hide without running any check that opens one.
    autosaveParseGenerator dialog(QStringLiteral("a:<"), QStringLiteral("/nonexistent/folder"));
    dialog.show();
    find<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// Each expected warning line ends in a newline and they are concatenated into one box text. The
// cases fix their order: forbidden before parent, parent before bracket, and name before bracket.
const QString forbiddenLine = QStringLiteral("Filename can't contain the following characters : |:\\\"?*/\n");
const QString bracketLine = QStringLiteral("Mismatched opening and closing brackets\n");
const QString parentLine = QStringLiteral("Filename can't contain \"..\"\n");
const QString nameLine = QStringLiteral("Filename needs a name before its ending\n");

// One row of the table: the pattern handed to the constructor, and the exact text of the single
// warning box expected for it.
struct PatternCase {
    const char* pattern;
    QString warning; // empty: accepted without any box
};

TEST(AutosaveParseGenerator, AcceptsOnlyPatternsUsableInFileNames)
{
    // Traced: "runs/<nick>" fails only on '/', while "../escaped" fails on both '/' and "..".
    // "a.b" passes because a single dot is allowed. "<a>>" has one '<' against two '>', so it
    // fails the count. " <nick>" passes because a tag follows the blank.
    const PatternCase cases[] = {
        {"", {}},
        {"<scantype>-<fulldate>", {}},
        {"<scantype", bracketLine},
        {":<", forbiddenLine + bracketLine},
        // Brackets are only counted, not paired.
        {"a>b<", {}},
        // A name in the autosave folder, never one beside or below it.
        {"runs/<nick>", forbiddenLine},
        {"../escaped", forbiddenLine + parentLine},
        {"..", parentLine},
        {"a..b<", parentLine + bracketLine},
        {"a.b", {}},
        {"a|b", forbiddenLine},
        {"a\\b", forbiddenLine},
        {"a\"b", forbiddenLine},
        {"a?b", forbiddenLine},
        {"a*b", forbiddenLine},
        {"<a>>", bracketLine},
        // Every save refuses a name that is only an ending or blanks: each
        // autosave would write a hidden or nameless file.
        {".dat", nameLine},
        {".DAT", nameLine},
        {".csv", nameLine},
        {" ", nameLine},
        {"  .dat", nameLine},
        {".dat<", nameLine + bracketLine},
        {" <nick>", {}},
        {"<nick>.dat", {}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A fresh dialog for each pattern keeps one case's edits and result from carrying into the
        // next.
        autosaveParseGenerator dialog(QString::fromUtf8(c.pattern), QString());
        dialog.show();
        if (c.warning.isEmpty()) {
            // Any box would block here: none may open.
            clickOk(dialog);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            continue;
        }
        // One Ok answer is installed for the single box expected. After it the dialog must stay
        // open and rejected, with the pattern untouched for the user to edit.
        MessageBoxAnswers boxes({QMessageBox::Ok});
        clickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.text(), QString::fromUtf8(c.pattern));
        // Exactly one box, so all the problems in a pattern are gathered into that one text rather
        // than shown one box each.
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].title, "invalid filename");
        EXPECT_EQ(boxes.seen()[0].text, c.warning);
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.seen()[0].buttons, QMessageBox::Ok);
    }
}

TEST(AutosaveParseGenerator, OffersToCreateAMissingFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // answers are given to the boxes in the order they open. created is whether the folder exists
    // after OK, accepted is the dialog result, and titles is the expected sequence of box titles.
    const struct {
        const char* name;
        QString folder;
        const char* pattern;
        QList<QMessageBox::StandardButton> answers;
        bool created;
        bool accepted;
        QStringList titles;
    } cases[] = {
        {"yes creates it",
         root.filePath("made"),
         "<nick>",
         {QMessageBox::Yes},
         true,
         true,
         {"Autosave folder doesn't exist."}},
        {"no leaves it",
         root.filePath("declined"),
         "<nick>",
         {QMessageBox::No},
         false,
         true,
         {"Autosave folder doesn't exist."}},
        // One level only: a missing parent makes the creation fail, and the
        // pattern still decides.
        {"missing parent",
         root.filePath("absent/child"),
         "<nick>",
         {QMessageBox::Yes, QMessageBox::Ok},
         false,
         true,
         {"Autosave folder doesn't exist.", "unable to create dir"}},
        {"then a bad pattern",
         root.filePath("made-too"),
         "<nick",
         {QMessageBox::Yes, QMessageBox::Ok},
         true,
         false,
         {"Autosave folder doesn't exist.", "invalid filename"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Traced through the cases: the folder question always comes first. Answering No still
        // lets a valid pattern accept. A failed creation adds a critical box but the dialog still
        // accepts. In the last case the folder is made before the pattern check rejects.
        autosaveParseGenerator dialog(QString::fromUtf8(c.pattern), c.folder);
        dialog.show();
        MessageBoxAnswers boxes(c.answers);
        clickOk(dialog);
        EXPECT_EQ(QDir(c.folder).exists(), c.created);
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        QStringList titles;
        for (const auto& box : boxes.seen())
            titles << box.title;
        EXPECT_EQ(titles, c.titles);
        // Every case opens the folder question first. Its text carries the folder path, it offers
        // Yes and No, and it has no default button.
        ASSERT_FALSE(boxes.seen().isEmpty());
        const MessageBoxAnswers::SeenBox& question = boxes.seen()[0];
        EXPECT_EQ(question.text,
                  QStringLiteral("autosave folder \"%1\" does not exist. Do you want to create it ?")
                      .arg(c.folder));
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.defaultButton, QMessageBox::NoButton);
        // The critical box is only checked when the second box is the creation failure. In "then a
        // bad pattern" the second box is the filename warning instead.
        if (boxes.seen().size() > 1 && boxes.seen()[1].title == "unable to create dir") {
            EXPECT_EQ(boxes.seen()[1].text, "Unable to create directory, please check path.");
            EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical);
        }
    }
}

TEST(AutosaveParseGenerator, ExistingFolderIsNotQuestioned)
{
    QTemporaryDir root;
    // A folder that already exists plus a valid pattern accept with no answerer installed, so
    // neither the folder question nor a warning opened.
    autosaveParseGenerator dialog(QStringLiteral("<nick>"), root.path());
    dialog.show();
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
