// The page reads only what the user dropped, each file once, and only through tokens it was given.
#include "shell/dropped_files.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orlenna::shell {
namespace {

DroppedFiles numbered_tokens() {
  return DroppedFiles([n = 0]() mutable { return "t" + std::to_string(++n); });
}

TEST(DroppedFiles, EachDroppedFileIsReadOnceThroughItsToken) {
  auto files = numbered_tokens();
  files.offer({{"/music/a.wav", "a.wav"}, {"/music/b.wav", "b.wav"}});
  const auto lent = files.list();
  ASSERT_EQ(lent.size(), 2u);
  EXPECT_EQ(lent[0].name, "a.wav");
  EXPECT_EQ(lent[1].name, "b.wav");
  EXPECT_EQ(files.take(lent[1].token), "/music/b.wav");
  EXPECT_EQ(files.take(lent[0].token), "/music/a.wav");
  EXPECT_EQ(files.take(lent[0].token), std::nullopt);
  EXPECT_TRUE(files.list().empty()) << "a drop is listed once";
}

TEST(DroppedFiles, NothingButAListedTokenOpensAFile) {
  auto files = numbered_tokens();
  EXPECT_TRUE(files.list().empty()) << "nothing dropped yet";
  files.offer({{"/music/a.wav", "a.wav"}});
  EXPECT_EQ(files.take("t1"), std::nullopt) << "a token the page guessed before listing";
  const auto lent = files.list();
  for (const char* asked : {"", "t2", "/music/a.wav", "a.wav", "../t1", "T1"})
    EXPECT_EQ(files.take(asked), std::nullopt) << asked;
  EXPECT_EQ(files.take(lent[0].token), "/music/a.wav");
}

TEST(DroppedFiles, ANewDropWithdrawsTheLastOne) {
  auto files = numbered_tokens();
  files.offer({{"/music/a.wav", "a.wav"}});
  const auto first = files.list();
  files.offer({{"/music/b.wav", "b.wav"}});
  EXPECT_EQ(files.take(first[0].token), std::nullopt);
  const auto second = files.list();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(files.take(second[0].token), "/music/b.wav");
  files.offer({});
  EXPECT_TRUE(files.list().empty());
}

TEST(DroppedFiles, RandomTokensAreLongAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = random_token();
    ASSERT_EQ(token.size(), 32u);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(DroppedFiles, RequestsUnderTheDroppedFolder) {
  struct Case {
    const char* path;
    DropRequestKind kind;
    const char* token;
  };
  for (const Case& c :
       {Case{"/dropped/", DropRequestKind::listing, ""}, Case{"/dropped/abc123", DropRequestKind::file, "abc123"},
        Case{"/dropped", DropRequestKind::not_ours, ""}, Case{"/index.html", DropRequestKind::not_ours, ""},
        Case{"/x/dropped/abc", DropRequestKind::not_ours, ""}}) {
    const auto asked = route_drop_request(c.path);
    EXPECT_EQ(asked.kind, c.kind) << c.path;
    EXPECT_EQ(asked.token, c.token) << c.path;
  }
}

TEST(DroppedFiles, ListingIsJsonWhateverTheNames) {
  EXPECT_EQ(listing_json({}), "[]");
  EXPECT_EQ(listing_json({{"t1", "plain.wav"}, {"t2", "Säge \"live\" \\ 1.wav"}, {"t3", "line\nbreak\t.wav"}}),
            R"([{"token":"t1","name":"plain.wav"},)"
            R"({"token":"t2","name":"Säge \"live\" \\ 1.wav"},)"
            R"({"token":"t3","name":"line\u000abreak\u0009.wav"}])");
}

}  // namespace
}  // namespace orlenna::shell
