#include "cards/card_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    StagedCard staged, held;
    EXPECT_FALSE(cards.stage(name, "card", 1, staged, problem)) << name;
    EXPECT_NE(problem.find("Invalid argument"), std::string::npos) << problem;
    problem.clear();
    EXPECT_FALSE(cards.hold(name, "card", 1, held, problem)) << name;
    EXPECT_NE(problem.find("Invalid argument"), std::string::npos) << problem;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(filesIn(root.path()).size(), 1u);
}

// The two ways a card is staged: unnamed where the filesystem has O_TMPFILE, and under a
// temporary name of its own where it does not.
struct StagingWay {
  const char* name;
  bool unnamed;
};
constexpr StagingWay stagingWays[] = {{"unnamed", true}, {"named", false}};

// Whether this folder's filesystem takes unnamed files at all.
bool takesUnnamedFiles(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(CardFolder, AStagedCardIsInvisibleUntilCommittedAndGoneWhenDiscarded) {
  bool unnamedUntested = false;
  for (const StagingWay& way : stagingWays) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory folder;
    if (way.unnamed && !takesUnnamedFiles(folder.path())) {
      unnamedUntested = true;
      continue;
    }
    CardFolder cards;
    cards.allowUnnamed(way.unnamed);
    std::string problem;
    ASSERT_TRUE(cards.open(folder.path().string(), problem)) << problem;

    StagedCard kept, dropped;
    ASSERT_TRUE(cards.stage("kept.csv", "first", 7, kept, problem)) << problem;
    ASSERT_TRUE(cards.stage("dropped.csv", "second", 8, dropped, problem)) << problem;
    EXPECT_EQ(kept.row, 7u);
    EXPECT_EQ(kept.isUnnamed(), way.unnamed);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "kept.csv"));
    if (way.unnamed) {
      EXPECT_EQ(filesIn(folder.path()).size(), 0u) << "an unnamed card is on no name";
    } else {
      EXPECT_EQ(fileContent(folder.path() / kept.temporaryName), "first");
      EXPECT_EQ(kept.temporaryName.front(), '.');
    }

    // Two rows of one name get files of their own; the later one's is kept.
    StagedCard again;
    ASSERT_TRUE(cards.stage("kept.csv", "again", 9, again, problem)) << problem;
    EXPECT_TRUE(way.unnamed || again.temporaryName != kept.temporaryName);

    EXPECT_TRUE(cards.commit(kept, problem)) << problem;
    EXPECT_EQ(fileContent(folder.path() / "kept.csv"), "first");
    EXPECT_TRUE(cards.commit(again, problem)) << problem;
    cards.discard(dropped);
    dropped = StagedCard();
    EXPECT_EQ(fileContent(folder.path() / "kept.csv"), "again");
    EXPECT_EQ(filesIn(folder.path()).size(), 1u) << "no temporary file is left";
  }
  if (unnamedUntested) GTEST_SKIP() << "no O_TMPFILE on the test folder: the unnamed way untested";
}

// What is under a card's name already, from an earlier run or planted there, is replaced by the
// card: a symbolic link is not followed, a folder is not written into.
TEST(CardFolder, ACardReplacesWhatIsUnderItsNameAndNeverWritesThroughIt) {
  for (const StagingWay& way : stagingWays) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory root;
    const std::filesystem::path folder = root.path() / "cards";
    std::filesystem::create_directory(folder);
    writeFile(root.path() / "outside", "keep");
    std::filesystem::create_symlink(root.path() / "outside", folder / "linked.svg");
    std::filesystem::create_symlink(root.path() / "nowhere", folder / "dangling.svg");
    writeFile(folder / "old.svg", "an earlier run's card");
    // A temporary name a killed run left behind is not reused, nor removed.
    const std::string left = ".old.svg." + std::to_string(::getpid()) + "-3.tmp";
    writeFile(folder / left, "left");

    CardFolder cards;
    cards.allowUnnamed(way.unnamed);
    std::string problem;
    ASSERT_TRUE(cards.open(folder.string(), problem)) << problem;
    for (const char* name : {"linked.svg", "dangling.svg", "old.svg"}) {
      StagedCard staged;
      ASSERT_TRUE(cards.stage(name, std::string("card ") + name, 3, staged, problem)) << problem;
      EXPECT_TRUE(cards.commit(staged, problem)) << name << ": " << problem;
      EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
      EXPECT_EQ(fileContent(folder / name), std::string("card ") + name);
    }
    EXPECT_EQ(fileContent(root.path() / "outside"), "keep");
    EXPECT_FALSE(std::filesystem::exists(root.path() / "nowhere"));
    EXPECT_EQ(fileContent(folder / left), "left");
    EXPECT_EQ(filesIn(folder).size(), 4u);
  }
}

// A run that ends before its cards are settled (an error, an exception) takes their named
// temporary files with it.
TEST(CardFolder, NamedTemporaryFilesGoWithTheFolderWhenTheRunEndsUnsettled) {
  TemporaryDirectory folder;
  std::vector<StagedCard> staged(3);
  {
    CardFolder cards;
    cards.allowUnnamed(false);
    std::string problem;
    ASSERT_TRUE(cards.open(folder.path().string(), problem)) << problem;
    for (std::size_t i = 0; i < staged.size(); ++i)
      ASSERT_TRUE(cards.stage("c" + std::to_string(i) + ".svg", "x", i, staged[i], problem));
    EXPECT_TRUE(cards.commit(staged[0], problem)) << problem;
    EXPECT_EQ(filesIn(folder.path()).size(), 3u);
  }
  const auto files = filesIn(folder.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "c0.svg");
}

// A process that stages and commits cards as fast as it can, killed at a random moment, leaves
// whole cards and nothing else.
TEST(CardFolder, AKilledRunLeavesNoTemporaryFile) {
  TemporaryDirectory folder;
  if (!takesUnnamedFiles(folder.path())) GTEST_SKIP() << "no O_TMPFILE on the test folder";
  const std::string content(20000, 'c');
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CardFolder cards;
      std::string problem;
      if (!cards.open(folder.path().string(), problem)) ::_exit(1);
      std::vector<StagedCard> block(8);
      for (std::uint64_t row = 0;; row += block.size()) {
        for (std::size_t i = 0; i < block.size(); ++i)
          if (!cards.stage(std::to_string(round) + "-" + std::to_string(row + i) + ".svg", content,
                           row + i, block[i], problem))
            ::_exit(1);
        for (const StagedCard& card : block)
          if (!cards.commit(card, problem)) ::_exit(1);
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + 1500 * round));
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
  }
  std::size_t cardsSeen = 0;
  for (const auto& file : filesIn(folder.path())) {
    const std::string name = file.filename().string();
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_EQ(fileContent(file), content) << name;
    ++cardsSeen;
  }
  EXPECT_GT(cardsSeen, 0u);
}

// A held card is only its content until its file is written, by the thread
// that settles it; from then on it is a staged card of the folder's way, put
// in place as one.  Committed while still held, it is written and put in
// place at once; discarded, it leaves nothing.
TEST(CardFolder, AHeldCardHasNoFileUntilWrittenThenGoesInPlaceAsAStagedOne) {
  for (const StagingWay& way : stagingWays) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory root;
    const std::filesystem::path folder = root.path() / "cards";
    std::filesystem::create_directory(folder);
    if (way.unnamed && !takesUnnamedFiles(folder)) continue;
    writeFile(root.path() / "outside", "keep");
    std::filesystem::create_symlink(root.path() / "outside", folder / "linked.svg");

    CardFolder cards;
    cards.allowUnnamed(way.unnamed);
    std::string problem;
    ASSERT_TRUE(cards.open(folder.string(), problem)) << problem;
    StagedCard kept, direct, dropped, linked;
    ASSERT_TRUE(cards.hold("kept.csv", "first", 7, kept, problem)) << problem;
    ASSERT_TRUE(cards.hold("direct.csv", "second", 8, direct, problem)) << problem;
    ASSERT_TRUE(cards.hold("dropped.csv", "third", 9, dropped, problem)) << problem;
    ASSERT_TRUE(cards.hold("linked.svg", "fourth", 10, linked, problem)) << problem;
    EXPECT_TRUE(kept.isHeld());
    EXPECT_EQ(kept.row, 7u);
    EXPECT_EQ(filesIn(folder).size(), 1u) << "holding writes no file, not even a temporary one";

    ASSERT_TRUE(cards.writeHeld(kept, problem)) << problem;
    EXPECT_FALSE(kept.isHeld());
    EXPECT_EQ(kept.isUnnamed(), way.unnamed);
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.csv"));
    if (!way.unnamed) {
      EXPECT_EQ(fileContent(folder / kept.temporaryName), "first");
    }
    EXPECT_TRUE(cards.writeHeld(kept, problem)) << "a staged card is left as it is";

    EXPECT_TRUE(cards.commit(kept, problem)) << problem;
    EXPECT_TRUE(cards.commit(direct, problem)) << problem;
    EXPECT_TRUE(cards.commit(linked, problem)) << problem;
    cards.discard(dropped);
    EXPECT_EQ(fileContent(folder / "kept.csv"), "first");
    EXPECT_EQ(fileContent(folder / "direct.csv"), "second");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "linked.svg"));
    EXPECT_EQ(fileContent(folder / "linked.svg"), "fourth");
    EXPECT_EQ(fileContent(root.path() / "outside"), "keep");
    EXPECT_EQ(filesIn(folder).size(), 3u) << "no temporary file is left, the dropped card none";
    for (const char* name : {"kept.csv", "direct.csv"})
      EXPECT_TRUE(cards.wrote(*identityOfPath((folder / name).string()))) << name;
  }
}

// A held card may be made only as its file is written: by the thread that
// writes it, once, and not at all for a card that is dropped.  No memory to
// make it is a card that cannot be written.
TEST(CardFolder, AHeldCardIsMadeOnlyAsItsFileIsWritten) {
  TemporaryDirectory folder;
  CardFolder cards;
  std::string problem;
  ASSERT_TRUE(cards.open(folder.path().string(), problem)) << problem;
  int made = 0;
  auto make = [&made](std::string text) {
    return [&made, text] {
      ++made;
      return text;
    };
  };
  StagedCard written, committed, dropped, starved;
  ASSERT_TRUE(cards.hold("written.csv", make("one"), 1, written, problem)) << problem;
  ASSERT_TRUE(cards.hold("committed.csv", make("two"), 2, committed, problem)) << problem;
  ASSERT_TRUE(cards.hold("dropped.csv", make("three"), 3, dropped, problem)) << problem;
  ASSERT_TRUE(cards.hold(
      "starved.csv", []() -> std::string { throw std::bad_alloc(); }, 4, starved, problem));
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(filesIn(folder.path()).empty());

  ASSERT_TRUE(cards.writeHeld(written, problem)) << problem;
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(cards.commit(written, problem)) << problem;
  EXPECT_TRUE(cards.commit(committed, problem)) << problem;
  cards.discard(dropped);
  dropped = StagedCard();
  EXPECT_EQ(made, 2) << "each card made once, the dropped one never";
  EXPECT_EQ(fileContent(folder.path() / "written.csv"), "one");
  EXPECT_EQ(fileContent(folder.path() / "committed.csv"), "two");

  EXPECT_FALSE(cards.writeHeld(starved, problem));
  EXPECT_EQ(problem, "cannot write the card file " + folder.path().string() +
                         "/starved.csv: Cannot allocate memory");
  EXPECT_FALSE(starved.isHeld() || starved.isUnnamed());
  EXPECT_EQ(filesIn(folder.path()).size(), 2u);
}

// A held card's file that cannot be written (here beyond a file-size limit,
// in a process of its own) is told with the reason and leaves no file and
// nothing to commit.
TEST(CardFolder, AHeldCardThatCannotBeWrittenLeavesNoFile) {
  for (const StagingWay& way : stagingWays) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory folder;
    if (way.unnamed && !takesUnnamedFiles(folder.path())) continue;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {16, 16};
      CardFolder cards;
      cards.allowUnnamed(way.unnamed);
      std::string problem;
      StagedCard held;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || !cards.open(folder.path().string(), problem) ||
          !cards.hold("big.svg", std::string(100, 'x'), 1, held, problem))
        ::_exit(2);
      const bool written = cards.writeHeld(held, problem);
      const std::string told = std::string(written ? "written" : "refused") + "|" +
                               (held.isHeld() || held.isUnnamed() ? "left" : "gone") + "|" +
                               held.temporaryName + "|" + problem;
      if (::write(report[1], told.data(), told.size()) != static_cast<ssize_t>(told.size()))
        ::_exit(3);
      ::_exit(0);
    }
    ::close(report[1]);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(told, "refused|gone||cannot write the card file " + folder.path().string() +
                        "/big.svg: File too large");
    EXPECT_TRUE(filesIn(folder.path()).empty());
  }
}

// A protected file (one the run reads) takes no card under any name that
// leads to it: itself, a hard link, a symbolic link.  Other names still take
// cards, and a card the run has put in place is known as its own.
TEST(CardFolder, ACardNeverReplacesAFileTheRunReads) {
  for (const StagingWay& way : stagingWays) {
    SCOPED_TRACE(way.name);
    TemporaryDirectory root;
    const std::filesystem::path folder = root.path() / "cards";
    std::filesystem::create_directory(folder);
    writeFile(folder / "wells.csv", "the input");
    writeFile(root.path() / "card.csv", "a measured card");
    std::filesystem::create_hard_link(root.path() / "card.csv", folder / "hard.csv");
    std::filesystem::create_symlink(root.path() / "card.csv", folder / "soft.csv");
    writeFile(folder / "other.csv", "an earlier run's card");

    CardFolder cards;
    cards.allowUnnamed(way.unnamed);
    std::string problem;
    ASSERT_TRUE(cards.open(folder.string(), problem)) << problem;
    const std::optional<FileIdentity> input = identityOfPath((folder / "wells.csv").string());
    const std::optional<FileIdentity> card = identityOfPath((root.path() / "card.csv").string());
    ASSERT_TRUE(input && card);
    // The file, not the name: the folder as given and a path through "." are the same file.
    EXPECT_EQ(identityOfPath(folder.string() + "/./wells.csv"), input);
    cards.protect({*input, "the input wells.csv, which this run reads"});
    cards.protect({*card, "the card file \"card.csv\" of line 2, which this run reads"});

    const struct {
      const char* name;
      const char* reason;  // after "not writing the card file FOLDER/NAME: "
    } refused[] = {
        {"wells.csv", "it is the input wells.csv, which this run reads"},
        {"hard.csv", "it is the card file \"card.csv\" of line 2, which this run reads"},
        {"soft.csv", "it leads to the card file \"card.csv\" of line 2, which this run reads"},
    };
    for (const auto& r : refused) {
      SCOPED_TRACE(r.name);
      StagedCard staged, held;
      EXPECT_FALSE(cards.stage(r.name, "a sheet's points", 2, staged, problem));
      EXPECT_EQ(problem,
                "not writing the card file " + folder.string() + "/" + r.name + ": " + r.reason);
      problem.clear();
      EXPECT_FALSE(cards.hold(r.name, "a sheet's points", 2, held, problem));
      EXPECT_EQ(problem,
                "not writing the card file " + folder.string() + "/" + r.name + ": " + r.reason);
    }
    EXPECT_EQ(fileContent(folder / "wells.csv"), "the input");
    EXPECT_EQ(fileContent(root.path() / "card.csv"), "a measured card");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "soft.csv"));

    // Staged before the file was read, the card is refused as it is put in place.
    writeFile(folder / "late.csv", "read after staging");
    StagedCard late;
    ASSERT_TRUE(cards.stage("late.csv", "a sheet's points", 3, late, problem)) << problem;
    cards.protect({*identityOfPath((folder / "late.csv").string()), "read late"});
    EXPECT_FALSE(cards.commit(late, problem));
    EXPECT_EQ(problem,
              "not writing the card file " + folder.string() + "/late.csv: it is read late");
    EXPECT_EQ(fileContent(folder / "late.csv"), "read after staging");
    // So is a held one, whether it is written first or committed as it is.
    writeFile(folder / "later.csv", "read after holding");
    StagedCard written, held;
    ASSERT_TRUE(cards.hold("later.csv", "a sheet's points", 3, written, problem)) << problem;
    ASSERT_TRUE(cards.hold("later.csv", "a sheet's points", 4, held, problem)) << problem;
    cards.protect({*identityOfPath((folder / "later.csv").string()), "read later"});
    ASSERT_TRUE(cards.writeHeld(written, problem)) << problem;
    for (const StagedCard* laterCard : {&written, &held}) {
      problem.clear();
      EXPECT_FALSE(cards.commit(*laterCard, problem));
      EXPECT_EQ(problem,
                "not writing the card file " + folder.string() + "/later.csv: it is read later");
    }
    EXPECT_EQ(fileContent(folder / "later.csv"), "read after holding");

    StagedCard other;
    ASSERT_TRUE(cards.stage("other.csv", "new card", 4, other, problem)) << problem;
    ASSERT_TRUE(cards.commit(other, problem)) << problem;
    EXPECT_EQ(fileContent(folder / "other.csv"), "new card");
    EXPECT_TRUE(cards.wrote(*identityOfPath((folder / "other.csv").string())));
    EXPECT_FALSE(cards.wrote(*input));
    for (const auto& file : filesIn(folder))
      EXPECT_NE(file.filename().string().front(), '.') << "no temporary file is left";
  }
}

// Two processes into one folder: the second waits while the first holds it,
// is refused with the reason once the wait is over, and takes the folder when
// the first lets go within the wait.
TEST(CardFolder, OneRunAtATimeWritesIntoAFolder) {
  TemporaryDirectory folder;
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held[0]);
    ::close(release[1]);
    CardFolder cards;
    std::string problem;
    const char opened = cards.open(folder.path().string(), problem) ? 'y' : 'n';
    if (::write(held[1], &opened, 1) != 1) ::_exit(1);
    char byte;
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);  // the folder is let go as the process ends
  }
  ::close(held[1]);
  ::close(release[0]);
  char opened = 0;
  ASSERT_EQ(::read(held[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y') << "the first run opens the folder";

  CardFolder second;
  std::string problem;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.open(folder.path().string(), problem, std::chrono::milliseconds(300)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
      << "the second run waits a moment first";
  EXPECT_EQ(problem, "cannot write the cards into " + folder.path().string() +
                         ": another run is writing cards there (give another folder, or wait "
                         "for that run to end)");
  EXPECT_FALSE(second.isOpen());

  // The first run ends while a third waits: the third takes the folder.
  std::thread ending([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(release[1]);
  });
  CardFolder third;
  EXPECT_TRUE(third.open(folder.path().string(), problem, std::chrono::seconds(10))) << problem;
  ending.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(held[0]);

  // And holds it: another open of the same folder is refused, even in this process.
  CardFolder fourth;
  EXPECT_FALSE(fourth.open(folder.path().string(), problem, std::chrono::milliseconds(0)));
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
