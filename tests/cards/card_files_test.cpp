#include "cards/card_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temporary_directory.h"

namespace rodpump {
namespace {

TEST(CardFolder, WritesOnlyPlainNamesOfTheFolderItself) {
  TemporaryDirectory root;
  const std::filesystem::path folder = root.path() / "cards";
  std::filesystem::create_directory(folder);
  CardFolder cards;
  std::string problem;
  ASSERT_TRUE(cards.open(folder.string(), problem)) << problem;
  // Names that would reach outside the folder, hide in it or name it.
  const std::string refused[] = {"",         ".",       "..",     ".hidden.svg",
                                 "../x.svg", "a/b.svg", "/tmp/x", std::string("a\0b", 3)};
  for (const std::string& name : refused) {
    StagedCard staged;
    EXPECT_FALSE(cards.stage(name, "card", 1, staged, problem)) << name;
    EXPECT_NE(problem.find("Invalid argument"), std::string::npos) << problem;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(filesIn(root.path()).size(), 1u);
}

TEST(CardFolder, AStagedCardIsInvisibleUntilCommittedAndGoneWhenDiscarded) {
  TemporaryDirectory folder;
  CardFolder cards;
  std::string problem;
  ASSERT_TRUE(cards.open(folder.path().string(), problem)) << problem;

  StagedCard kept, dropped;
  ASSERT_TRUE(cards.stage("kept.csv", "first", 7, kept, problem)) << problem;
  ASSERT_TRUE(cards.stage("dropped.csv", "second", 8, dropped, problem)) << problem;
  EXPECT_EQ(kept.row, 7u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "kept.csv"));
  EXPECT_EQ(fileContent(folder.path() / kept.temporaryName), "first");

  // Two rows of one name get temporary files of their own.
  StagedCard again;
  ASSERT_TRUE(cards.stage("kept.csv", "again", 9, again, problem)) << problem;
  EXPECT_NE(again.temporaryName, kept.temporaryName);

  EXPECT_TRUE(cards.commit(kept, problem)) << problem;
  EXPECT_TRUE(cards.commit(again, problem)) << problem;
  cards.discard(dropped);
  EXPECT_EQ(fileContent(folder.path() / "kept.csv"), "again");
  EXPECT_EQ(filesIn(folder.path()).size(), 1u) << "no temporary file is left";
}

TEST(CardFolder, AFolderThatCannotTakeCardsIsRefusedWithTheReason) {
  TemporaryDirectory root;
  writeFile(root.path() / "file", "");
  CardFolder cards;
  std::string problem;
  EXPECT_FALSE(cards.open(root / "file", problem));
  EXPECT_EQ(problem, "cannot write the cards into " + (root / "file") + ": Not a directory");
  EXPECT_FALSE(cards.isOpen());
  // The folder's name is shown with its control characters visible.
  EXPECT_FALSE(cards.open(root / "\x1b[2J", problem));
  EXPECT_EQ(problem, "cannot write the cards into " + root.path().string() +
                         "/\\x1b[2J: No such file or directory");
}

}  // namespace
}  // namespace rodpump
