// Reading a STEP assembly through OpenCASCADE (step_reader.h): each file is parsed by the
// library's reader, its structure taken from the parsed entities (step_structure.h), the files
// it names read the same way; the products of all files make one graph, checked for loops
// before it is walked; then each distinct part's shape is transferred once, for its box. The
// reader's messages are collected instead of printed.
#include "step_reader.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <regex>

#include "shown.h"   // shown_input
#include "step_structure.h"

namespace {

namespace fs = std::filesystem;

// Collects what the reader says at fail level and above, one message after another.
class MessageCollector : public Message_Printer {
public:
    std::string text;

protected:
    void send(const TCollection_AsciiString &message, const Message_Gravity gravity) const override
    {
        if (gravity < Message_Fail)
            return;
        // one line, without the parser's frame of stars ("**** ERR StepFile : ... ****") and
        // without the addresses the library puts before an exception's name
        static const std::regex address("0x[0-9a-fA-F]+ : "), space("\\s+"),
            frame("^[* ]*(ERR )?|[* ]*$");
        std::string line = std::regex_replace(message.ToCString(), address, "");
        line = std::regex_replace(std::regex_replace(line, space, " "), frame, "");
        std::string &all = const_cast<std::string &>(text);
        if (!line.empty())
            all += (all.empty() ? "" : "; ") + line;
    }
};

// While it lives, the default messenger's messages go to a collector instead of its printers.
class CollectedMessages {
public:
    CollectedMessages() : saved_(Message::DefaultMessenger()->Printers())
    {
        Message::DefaultMessenger()->ChangePrinters().Clear();
        Message::DefaultMessenger()->AddPrinter(collector_);
    }
    ~CollectedMessages() { Message::DefaultMessenger()->ChangePrinters() = saved_; }
    CollectedMessages(const CollectedMessages &) = delete;
    CollectedMessages &operator=(const CollectedMessages &) = delete;

    std::string said(const std::string &otherwise) const
    {
        return collector_->text.empty() ? otherwise : shown_input(collector_->text, 300);
    }

private:
    Message_SequenceOfPrinters saved_;
    Handle(MessageCollector) collector_ = new MessageCollector;
};

struct File {
    std::string path;   // as messages show it
    STEPControl_Reader reader;
    FileStructure structure;
};

const std::size_t none = std::size_t(-1);

// A product of any file; one that names a file for its shape takes the content of that file's
// product (link).
struct Node {
    std::size_t file, product;              // in File::structure.products
    std::vector<std::size_t> occurrences;   // into AssemblyReader::occurrences_
    std::size_t link = none;
};

// One read of an assembly: each file parsed and its structure taken, the files joined into out.
class AssemblyReader {
public:
    AssemblyReader(const ReadOptions &options, StepAssembly &out) : options_(options), out_(out)
    {
        doubts_.lenient = options.lenient;
    }

    bool run(const std::string &path, std::string &error)
    {
        std::vector<std::size_t> roots;
        by_path_[key_of(path)] = none;
        bool done = read_file(path, roots) && order(roots) && shapes();
        error = doubts_.error;
        out_.warnings = doubts_.warnings;
        return done;
    }

private:
    // A file as it is known: its full path, links resolved.
    static std::string key_of(const fs::path &path)
    {
        std::error_code ec;
        fs::path full = fs::weakly_canonical(path, ec);
        return ec ? fs::absolute(path).lexically_normal().string() : full.string();
    }

    // Parses the file, takes its structure and reads the files it names; roots: its products
    // no occurrence of the file places.
    bool read_file(const std::string &path, std::vector<std::size_t> &roots)
    {
        doubts_.file = path;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            std::FILE *file = std::fopen(path.c_str(), "rb");
            if (file)
                std::fclose(file);
            return doubts_.fail(file ? "cannot be read: not a file"
                                     : std::string("cannot be read: ") + std::strerror(errno));
        }
        files_.emplace_back();
        File &file = files_.back();
        const std::size_t at = files_.size() - 1;
        file.path = path;
        out_.files.push_back(path);
        tell("parsing " + shown_input(path));
        std::string why;
        if (!parse_step(file.reader, path, why))
            return doubts_.fail("cannot be read as STEP: " + why);
        tell("reading the structure of " + shown_input(path));
        if (!read_structure(file.reader.StepModel(), doubts_, file.structure))
            return false;
        const FileStructure &s = file.structure;
        const std::size_t first = nodes_.size();
        first_.push_back(first);
        for (std::size_t p = 0; p < s.products.size(); ++p)
            nodes_.push_back({at, p, {}, none});
        absorbed_.resize(nodes_.size(), false);
        std::vector<bool> placed(s.products.size(), false);
        for (std::size_t o = 0; o < s.occurrences.size(); ++o) {
            nodes_[first + s.occurrences[o].parent].occurrences.push_back(occurrences_.size());
            occurrences_.push_back({at, o});
            placed[s.occurrences[o].child] = true;
        }
        for (std::size_t p = 0; p < s.products.size(); ++p) {
            if (!placed[p])
                roots.push_back(first + p);
            if (!s.products[p].document.empty() && !read_named(first + p))
                return false;
        }
        doubts_.file = path;
        return true;
    }

    // The file a product names for its shape, found beside the file naming it; its one root
    // product gives the naming product its content.
    bool read_named(std::size_t node)
    {
        const File &naming = files_[nodes_[node].file];
        const FileProduct &product = naming.structure.products[nodes_[node].product];
        const std::string what = product.label + ": product " + quoted_name(product.name) +
                                 " names " + product.document_label + " " +
                                 quoted_name(product.document);
        if (!nodes_[node].occurrences.empty())
            return doubts_.fail(
                what + " for its shape but has occurrences of its own, which is not supported");
        fs::path named = fs::path(naming.path).parent_path() / product.document;
        const std::string key = key_of(named);
        auto known = by_path_.find(key);
        if (known != by_path_.end()) {
            if (known->second == none)
                return doubts_.fail(what + ", which names this file again: a loop of files");
            nodes_[node].link = known->second;
            return true;
        }
        by_path_[key] = none;   // being read
        std::vector<std::size_t> roots;
        if (!read_file(named.string(), roots)) {
            doubts_.error = shown_input(naming.path) + ": " + what + ": " + doubts_.error;
            return false;
        }
        doubts_.file = naming.path;
        if (roots.size() != 1)
            return doubts_.fail(what + ", which holds " + std::to_string(roots.size()) +
                                " products that no other holds; one is expected");
        by_path_[key] = roots[0];
        nodes_[node].link = roots[0];
        absorbed_[roots[0]] = true;
        return true;
    }

    void tell(const std::string &stage) const
    {
        if (options_.stage)
            options_.stage(stage);
    }

    // The node whose content a node has: its own, or that of the product it names a file for.
    std::size_t content(std::size_t node) const
    {
        while (nodes_[node].link != none)
            node = nodes_[node].link;
        return node;
    }

    const FileProduct &product(std::size_t node) const
    {
        return files_[nodes_[node].file].structure.products[nodes_[node].product];
    }

    const FileOccurrence &occurrence(std::size_t o) const
    {
        return files_[occurrences_[o].file].structure.occurrences[occurrences_[o].at];
    }

    std::size_t child_of(std::size_t o) const
    {
        return first_[occurrences_[o].file] + occurrence(o).child;
    }

    // Every product after the products it holds, depth first from the roots in order; a
    // product met again while it is open is a loop, wherever it lies.
    bool order(const std::vector<std::size_t> &top)
    {
        is_top_.assign(nodes_.size(), false);
        for (std::size_t n : top)
            is_top_[n] = true;
        enum State : char { unseen, open, done };
        std::vector<State> state(nodes_.size(), unseen);
        index_.assign(nodes_.size(), none);
        std::vector<std::size_t> starts = top;
        for (std::size_t n = 0; n < nodes_.size(); ++n)
            starts.push_back(n);
        struct Step {
            std::size_t node, next;
        };
        for (std::size_t start : starts) {
            if (state[start] != unseen || absorbed_[start])
                continue;
            std::vector<Step> stack{{start, 0}};
            state[start] = open;
            while (!stack.empty()) {
                Step &step = stack.back();
                const std::vector<std::size_t> &held = nodes_[content(step.node)].occurrences;
                if (step.next == held.size()) {
                    state[step.node] = done;
                    emit(step.node);
                    stack.pop_back();
                    continue;
                }
                std::size_t o = held[step.next++], next = child_of(o);
                if (state[next] == open) {
                    doubts_.file = files_[occurrences_[o].file].path;
                    return doubts_.fail(occurrence(o).label + ": occurrence " +
                                        quoted_name(occurrence(o).name) + " puts product " +
                                        quoted_name(product(next).name) + " (" +
                                        product(next).label + ") inside itself");
                }
                if (state[next] == unseen) {
                    state[next] = open;
                    stack.push_back({next, 0});
                }
            }
        }
        doubts_.file = files_.front().path;
        return !top.empty() || doubts_.fail("holds no product with a shape");
    }

    void emit(std::size_t node)
    {
        StepProduct p;
        p.name = product(node).name;
        for (std::size_t o : nodes_[content(node)].occurrences)
            p.occurrences.push_back(
                {index_[child_of(o)], occurrence(o).name, occurrence(o).position});
        index_[node] = out_.products.size();
        out_.products.push_back(std::move(p));
        if (is_top_[node])
            out_.roots.push_back({index_[node], "", Transform{}});
    }

    // Each part's shape transferred once, for its box and its mesh; an assembly's box from its
    // parts'.
    bool shapes()
    {
        std::vector<std::size_t> node_of(out_.products.size());
        for (std::size_t n = 0; n < nodes_.size(); ++n)
            if (index_[n] != none)
                node_of[index_[n]] = n;
        std::size_t parts = 0, done = 0;
        for (const StepProduct &p : out_.products)
            parts += p.occurrences.empty();
        for (std::size_t i = 0; i < out_.products.size(); ++i) {
            StepProduct &p = out_.products[i];
            if (p.occurrences.empty())
                tell("shapes: " + std::to_string(++done) + " of " + std::to_string(parts) +
                     " parts");
            if (!p.occurrences.empty()) {
                p.has_box = placed_box(out_, p.occurrences, p.box_min, p.box_max);
                continue;
            }
            if (!part_box(content(node_of[i]), p))
                return false;
        }
        return true;
    }

    bool part_box(std::size_t node, StepProduct &p)
    {
        File &file = files_[nodes_[node].file];
        const FileProduct &part = product(node);
        doubts_.file = file.path;
        if (options_.transferring)
            options_.transferring(shown_input(file.path) + ": " + part.label + " (product " +
                                  quoted_name(part.name) + ")");
        CollectedMessages messages;
        const int before = file.reader.NbShapes();
        if (!file.reader.TransferEntity(part.definition) || file.reader.NbShapes() == before)
            return true;   // a product without a shape
        const TopoDS_Shape shape = file.reader.Shape(file.reader.NbShapes());
        Bnd_Box box;
        BRepBndLib::AddOptimal(shape, box, false, false);
        if (box.IsVoid())
            return true;
        Vec3 &lo = p.box_min, &hi = p.box_max;
        box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || std::fabs(lo[i]) > 1e300 ||
                std::fabs(hi[i]) > 1e300)
                return doubts_.fail(part.label + ": product " + quoted_name(part.name) +
                                    ": its shape reaches out of range");
        p.has_box = true;
        Shape mesh;
        if (options_.shapes && mesh_part(shape, lo, hi, options_.detail, mesh))
            p.shape = std::move(mesh);
        return true;
    }

    struct OccurrenceAt {
        std::size_t file, at;
    };

    const ReadOptions &options_;
    StepAssembly &out_;
    Doubts doubts_;
    std::deque<File> files_;
    std::vector<Node> nodes_;
    std::vector<OccurrenceAt> occurrences_;
    std::map<std::string, std::size_t> by_path_;   // a file read or being read (none): its root
    std::vector<std::size_t> first_;               // per file: its first node
    std::vector<bool> is_top_, absorbed_;          // a root of the file named; a linked root
    std::vector<std::size_t> index_;               // node -> out_.products
};

}   // namespace

bool placed_box(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences,
                Vec3 &box_min, Vec3 &box_max)
{
    bool any = false;
    for (const StepOccurrence &occ : occurrences) {
        const StepProduct &child = step.products[occ.product];
        if (!child.has_box)
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p = occ.position.origin();
            for (int axis = 0; axis < 3; ++axis) {
                double v = (corner >> axis & 1) ? child.box_max[axis] : child.box_min[axis];
                for (int i = 0; i < 3; ++i)
                    p[i] += v * occ.position.axis(axis)[i];
            }
            for (int i = 0; i < 3; ++i) {
                box_min[i] = any ? std::min(box_min[i], p[i]) : p[i];
                box_max[i] = any ? std::max(box_max[i], p[i]) : p[i];
            }
            any = true;
        }
    }
    return any;
}

double occurrences_below(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences)
{
    std::vector<double> below(step.products.size(), 0);   // products come after those they hold
    for (std::size_t i = 0; i < step.products.size(); ++i)
        for (const StepOccurrence &occ : step.products[i].occurrences)
            below[i] += 1 + below[occ.product];
    double count = 0;
    for (const StepOccurrence &occ : occurrences)
        count += 1 + below[occ.product];
    return count;
}

bool parse_step(STEPControl_Reader &reader, const std::string &path, std::string &why)
{
    CollectedMessages messages;
    if (reader.ReadFile(path.c_str()) == IFSelect_RetDone)
        return true;
    why = messages.said("the reader gave no reason");
    return false;
}

long long shape_triangles(const StepAssembly &step)
{
    long long triangles = 0;
    for (const StepProduct &p : step.products)
        triangles += p.shape ? p.shape->triangles : 0;
    return triangles;
}

std::size_t keep_triangles_within(StepAssembly &step, long long max_triangles)
{
    std::vector<StepProduct *> shaped;
    for (StepProduct &p : step.products)
        if (p.shape)
            shaped.push_back(&p);
    std::stable_sort(shaped.begin(), shaped.end(), [](const StepProduct *a, const StepProduct *b) {
        return a->shape->triangles > b->shape->triangles;
    });
    long long triangles = shape_triangles(step);
    std::size_t dropped = 0;
    for (; dropped < shaped.size() && triangles > max_triangles; ++dropped) {
        triangles -= shaped[dropped]->shape->triangles;
        shaped[dropped]->shape.reset();
    }
    return dropped;
}

bool read_step(const std::string &path, const ReadOptions &options, StepAssembly &out,
               std::string &error)
{
    return AssemblyReader(options, out).run(path, error);
}
