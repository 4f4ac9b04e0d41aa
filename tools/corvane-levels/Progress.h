// Progress of a long run of the level tools on stderr: on a terminal one bar that redraws itself in
// place ("[#######.......]  57/200  Level57.json"), otherwise one plain line per step
// ("validate: 56 of 200 done, at Level57.json"), so that logs stay readable. Output lines of the tool go through Print,
// which clears the bar first and draws it again after.
#pragma once

#include <string>

class Progress {
public:
    Progress(std::string what, int total);
    ~Progress();

    // The item now at hand (`done` finished so far).
    void At(int done, const std::string& item);
    // One line of the tool's output (stdout), flushed at once.
    void Print(const std::string& line);
    void Finish();

private:
    void Draw();
    std::string _what;
    int _total = 0, _done = 0;
    std::string _item;
    bool _terminal = false;
    bool _drawn = false;
};
