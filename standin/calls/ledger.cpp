// The ledger: host objects the add-in allocated and has not freed, reported after each act.
#include "session.h"

STANDIN_API int report_alive_objects()
{
    const Session &s = session();
    int trees = 0, values = 0, paths = static_cast<int>(s.elements.paths.size()), selections = 0;
    for (const auto &entry : s.elements.elements)
        trees += entry.second.parent == 0;   // an element below another goes with its root
    for (const auto &entry : s.elements.values)
        values += entry.second.element == 0;
    for (const auto &entry : s.selections.live)
        selections += entry.second.owner == SelectionOwner::Addin;
    int total = trees + values + paths + selections;
    if (total == 0)
        return 0;
    std::string text;
    auto add = [&text](int n, const char *one, const char *many) {
        if (n > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(trees, "element tree", "element trees");
    add(values, "value", "values");
    add(paths, "element path", "element paths");
    add(selections, "selection", "selections");
    host_line("not freed by the add-in: " + text);
    return total;
}
