#pragma once

#include <cstddef>
#include <cstdint>

// Body of the string-table fuzz target, shared with app_tests (corpus replay). Input: a strings
// file; the table must hold exactly the entries its format gives.
void FuzzStringTable(const uint8_t* data, size_t size);

// Body of the runner's command-line fuzz target, shared with fuzz_corpus_tests. Input: arguments
// separated by zero bytes, parsed with the runner's --server and --set (and the other host
// flags). A parse may refuse; an accepted --server must be an address the game can use, and
// every --set KEY=VALUE must arrive as given.
void FuzzRunnerOptions(const uint8_t* data, size_t size);
