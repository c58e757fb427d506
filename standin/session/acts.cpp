// The act tables: each waiting call's acts known in one list, a verb's row found in it, and
// completion of the act a person is typing from the rows that fit now.
#include "session.h"
#include "platform.h"

#include <algorithm>

namespace {

std::vector<const ActTable *> &tables()
{
    static std::vector<const ActTable *> known;
    return known;
}

// Whether the acts of table fit while the host waits for what `waiting` takes.
bool fits_now(const ActTable &table, const ActTable *waiting)
{
    return table.when == Waiting::Any || &table == waiting;
}

}   // namespace

ActTable::ActTable(Waiting when, const char *asked, const char *bare, const char *cancel,
                   std::initializer_list<ActRow> rows)
    : when(when), asked(asked), bare(bare), cancel(cancel), rows(rows)
{
    std::vector<const ActTable *> &known = tables();
    known.insert(
        std::upper_bound(known.begin(), known.end(), this,
                         [](const ActTable *a, const ActTable *b) { return a->when < b->when; }),
        this);
}

const std::vector<const ActTable *> &act_tables()
{
    return tables();
}

const ActRow *act_row(const std::string &verb)
{
    for (const ActTable *table : tables())
        for (const ActRow &row : table->rows)
            if (verb == row.verb)
                return &row;
    return nullptr;
}

std::string act_lines(bool marked)
{
    std::string lines;
    for (const ActTable *table : tables())
        for (const ActRow &row : table->rows) {
            std::string form = row.form;
            form.resize(std::max<std::size_t>(form.size(), 20), ' ');
            lines += "  ";
            if (marked)
                lines += fits_now(*table, session().script.waiting) ? "* " : "  ";
            lines += form + " " + row.what + "\n";
        }
    return lines;
}

bool begins_with(const std::string &word, const std::string &prefix)
{
    return upper_ascii(word.substr(0, prefix.size())) == upper_ascii(prefix);
}

void offer(Completion &c, const std::string &word, const std::string &prefix)
{
    if (begins_with(word, prefix))
        c.words.push_back(word);
}

Completion complete(const std::string &before)
{
    Completion c;
    std::size_t verb_begin = before.find_first_not_of(" \t");
    if (verb_begin == std::string::npos)
        verb_begin = before.size();
    std::size_t verb_end = before.find_first_of(" \t", verb_begin);
    if (verb_end == std::string::npos) {   // the verb itself, or at the terminal a bare answer
        c.start = verb_begin;
        const ActTable *waiting = session().script.waiting;
        for (const ActTable *table : tables())
            for (const ActRow &row : table->rows)
                if (fits_now(*table, waiting))
                    offer(c, row.verb, before.substr(verb_begin));
        const ActRow *bare = waiting && waiting->bare ? act_row(waiting->bare) : nullptr;
        if (bare && bare->complete && session().interactive)   // a button, a pick path
            bare->complete(before.substr(verb_begin), c);
        return c;
    }
    std::string verb = before.substr(verb_begin, verb_end - verb_begin);
    c.start = before.find_first_not_of(" \t", verb_end);
    if (c.start == std::string::npos)
        c.start = before.size();
    const ActRow *row = act_row(verb);
    if (row && row->complete)
        row->complete(before.substr(c.start), c);
    return c;
}
