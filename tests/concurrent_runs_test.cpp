// Two runs of the command-line program started at once on one list write one result:
// the first to create the result holds it to the end, the other ends with
// "I/O error 32." before it empties anything, and the result holds exactly one run's
// lines, never a mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "cli_fixture.h"

namespace transformacja {
namespace {

using namespace fixtures;

class ConcurrentRuns : public TCliTest {
protected:
    // Control files of a few records keep each run to reading and writing, which a
    // million lines make last long enough for the two runs to meet.
    void SetUp() override { WriteControlFiles(base.Path().string(), 16); }
};

TEST_F(ConcurrentRuns, SecondWriterOfOneResultEndsWithIoError32) {
    std::string list;
    list.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        list += std::to_string(i) + " " + std::to_string(5490000 + i % 60000) + ".5 " +
                std::to_string(4710000 + i % 50000) + ",25 opis\n";
    const std::string input = lists / "punkty.txt", result = lists / "wynik_2000.txt";
    WriteFile(input, list);

    TProcessResult first, second;
    {
        auto run = [&](TProcessResult& r) { r = Cli({"1965-2000", input}); };
        std::thread one(run, std::ref(first)), other(run, std::ref(second));
        one.join();
        other.join();
    }
    const std::string together = ReadFile(result);

    const TProcessResult& converted = first.ExitStatus == ExitConverted ? first : second;
    const TProcessResult& refused = first.ExitStatus == ExitConverted ? second : first;
    EXPECT_EQ(converted.ExitStatus, ExitConverted);
    EXPECT_EQ(converted.Out, input + "\nWynik w pliku :" + result + "\n");
    EXPECT_EQ(refused.ExitStatus, ExitFileFailure) << "both runs converted: they did not meet";
    EXPECT_EQ(refused.Out, input + "\n");
    EXPECT_EQ(FirstLine(refused.Err), "I/O error 32.");

    // The result is what one run alone writes.
    ASSERT_EQ(Cli({"1965-2000", input}).ExitStatus, ExitConverted);
    const std::string alone = ReadFile(result);
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 1'000'000);
    EXPECT_TRUE(together == alone) << "sizes " << together.size() << " and " << alone.size();
    EXPECT_EQ(ReadFile(input), list);
}

}  // namespace
}  // namespace transformacja
