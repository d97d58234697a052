#pragma once
// `selfplay merge a.json b.json ...`: the shards of one tournament, played apart (on other
// machines, say), put together. Pair counts add; the statistics, the ratings and the
// sequential test's decision come from the merged counts.
namespace quintet::selfplay {

// argv[0] is "merge". The exit status: 0, 1 when a file cannot be read or written or the
// files are not shards of one run, 2 for a mistake in the options.
int merge_main(int argc, char** argv);

}  // namespace quintet::selfplay
