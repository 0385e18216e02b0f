#pragma once

// A test's loop over what a reader hands out (children, tokens, nodes of a tree) ends past a bound
// and fails the test by the loop's name: a reader that hands the same child or token again and
// again then fails its test instead of running it forever. A file holds fewer children, tokens
// or nodes than it has bytes, so its size bounds every such loop.

#include <gtest/gtest.h>

#include <QtGlobal>

class TLoopBound {
public:
    TLoopBound(const char* loop, qint64 most) : Loop(loop), Most(most) {}

    // One round more; false, with the test failed by the loop's name, past the bound.
    bool Go()
    {
        if (++Rounds <= Most)
            return true;
        ADD_FAILURE() << Loop << ": more than " << Most << " rounds, a loop that does not end";
        return false;
    }

private:
    const char* Loop;
    qint64 Most;
    qint64 Rounds = 0;
};
