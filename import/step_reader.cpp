// Reading a STEP assembly through OpenCASCADE (step_reader.h): each file is parsed by the
// library's reader, its structure taken from the parsed entities (step_structure.h), the files
// it names read the same way; the products of all files make one graph, checked for loops
// before it is walked; then each distinct part's shape is transferred once, for its box and its
// mesh, here or by worker processes forked for it (contained.h), each part's read applied in part
// order either way. The reader's messages are collected instead of printed.
#include "step_reader.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <StepData_StepModel.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>
#include <TransferBRep.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <regex>

#include "contained.h"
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

// While it lives, a part's shape is transferred in its own frame alone, as the importer places
// its occurrences itself: OpenCASCADE's "root transformation" is off, which else looked, for
// each part transferred, through every entity sharing its representation's context (in a plant,
// every part's), so that the transfers took time growing with the square of the parts.
class PartsInTheirOwnFrames {
public:
    PartsInTheirOwnFrames() : was_(Interface_Static::IVal(name_))
    {
        Interface_Static::SetIVal(name_, 0);
    }
    ~PartsInTheirOwnFrames() { Interface_Static::SetIVal(name_, was_); }
    PartsInTheirOwnFrames(const PartsInTheirOwnFrames &) = delete;
    PartsInTheirOwnFrames &operator=(const PartsInTheirOwnFrames &) = delete;

private:
    static constexpr const char *name_ = "read.step.root.transformation";
    int was_;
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
    // The colours of the shapes transferred so far that a styled item names (by the shape's
    // TShape, whatever its place), and how many of the reader's transferred entities were
    // looked at for them: each once, however many parts share them.
    std::unordered_map<const TopoDS_TShape *, std::uint32_t> shape_colours;
    int entities_seen = 0;
};

// The shapes the file's styled items name, among those transferred since the last look.
void take_shape_colours(File &file)
{
    if (file.structure.colours.empty())
        return;
    Handle(Transfer_TransientProcess) process =
        file.reader.WS()->TransferReader()->TransientProcess();
    if (process.IsNull())
        return;
    for (; file.entities_seen < process->NbMapped(); ++file.entities_seen) {
        const int k = file.entities_seen + 1;
        auto styled = file.structure.colours.find(process->Mapped(k).get());
        if (styled == file.structure.colours.end())
            continue;
        TopoDS_Shape shape = TransferBRep::ShapeResult(process->MapItem(k));
        if (!shape.IsNull())
            file.shape_colours.emplace(shape.TShape().get(), styled->second);
    }
}

// The colour of each face of a part's shape: its own, else that of the shell, the solid or the
// compound holding it, the nearest first.
FaceColour face_colours_of(const File &file, const TopoDS_Shape &part)
{
    if (file.shape_colours.empty())
        return nullptr;
    auto faces = std::make_shared<std::unordered_map<const TopoDS_TShape *, std::uint32_t>>();
    for (TopAbs_ShapeEnum kind : {TopAbs_COMPOUND, TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE})
        for (TopExp_Explorer holder(part, kind); holder.More(); holder.Next()) {
            auto coloured = file.shape_colours.find(holder.Current().TShape().get());
            if (coloured == file.shape_colours.end())
                continue;
            for (TopExp_Explorer face(holder.Current(), TopAbs_FACE); face.More(); face.Next())
                (*faces)[face.Current().TShape().get()] = coloured->second;
        }
    if (faces->empty())
        return nullptr;
    return [faces](const TopoDS_Face &face, std::uint32_t &rgb) {
        auto found = faces->find(face.TShape().get());
        if (found == faces->end())
            return false;
        rgb = found->second;
        return true;
    };
}

const std::size_t none = std::size_t(-1);

// A worker's record (write_part, read_part): numbers as 8 bytes, least significant first; a
// text as its length and its bytes; a flag as one byte.
void put(std::string &out, std::uint64_t v)
{
    for (int b = 0; b < 8; ++b)
        out += char(v >> (8 * b) & 0xff);
}

void put(std::string &out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(out, bits);
}

void put(std::string &out, const std::string &text)
{
    put(out, std::uint64_t(text.size()));
    out += text;
}

void put(std::string &out, bool flag)
{
    out += char(flag);
}

bool taken(const std::string &in, std::size_t &at, std::uint64_t &v)
{
    if (in.size() - at < 8)
        return false;
    v = 0;
    for (int b = 0; b < 8; ++b)
        v |= std::uint64_t(static_cast<unsigned char>(in[at + std::size_t(b)])) << (8 * b);
    at += 8;
    return true;
}

bool taken(const std::string &in, std::size_t &at, double &v)
{
    std::uint64_t bits;
    if (!taken(in, at, bits))
        return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

bool taken(const std::string &in, std::size_t &at, std::string &text)
{
    std::uint64_t size;
    if (!taken(in, at, size) || in.size() - at < size)
        return false;
    text.assign(in, at, std::size_t(size));
    at += std::size_t(size);
    return true;
}

bool taken(const std::string &in, std::size_t &at, bool &flag)
{
    if (at >= in.size() || static_cast<unsigned char>(in[at]) > 1)
        return false;
    flag = in[at++] == 1;
    return true;
}

bool taken(const std::string &in, std::size_t &at, int &v)
{
    std::uint64_t wide;
    if (!taken(in, at, wide) || wide > std::uint64_t(std::numeric_limits<int>::max()))
        return false;
    v = int(wide);
    return true;
}

bool taken(const std::string &in, std::size_t &at, std::uint32_t &v)
{
    std::uint64_t wide;
    if (!taken(in, at, wide) || wide > std::numeric_limits<std::uint32_t>::max())
        return false;
    v = std::uint32_t(wide);
    return true;
}

// A part's colours: whether it has the model's, that colour, the count of runs, each run.
bool taken_colours(const std::string &in, std::size_t &at, Colours &colours)
{
    std::uint64_t count = 0;
    if (!taken(in, at, colours.has_model) || !taken(in, at, colours.model) ||
        !taken(in, at, count) || count > (in.size() - at) / 24)
        return false;
    colours.runs.resize(std::size_t(count));
    for (ColourRun &run : colours.runs)
        if (!taken(in, at, run.first) || !taken(in, at, run.count) || !taken(in, at, run.rgb))
            return false;
    return true;
}

// The fields write_part carries, as PartRead and Shape hold them: a field added to either and
// not here, and so not carried from a worker, stops the build.
struct CarriedShape {
    int vertices, triangles;
    std::string positions, indices;
};
struct CarriedColours {
    bool has_model;
    std::uint32_t model;
    std::vector<ColourRun> runs;   // each its three numbers
};
static_assert(sizeof(ColourRun) == 3 * sizeof(std::uint32_t), "a field of ColourRun not carried");
struct CarriedPart {
    bool has_box;
    Vec3 box_min, box_max;
    std::optional<CarriedShape> shape;
    std::optional<CarriedColours> colours;
    std::string note;
    bool too_fine;
    std::string error;
};
static_assert(sizeof(Shape) == sizeof(CarriedShape) && sizeof(Colours) == sizeof(CarriedColours) &&
                  sizeof(PartRead) == sizeof(CarriedPart),
              "a field of PartRead or Shape that write_part and read_part do not carry");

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
        bool done = read_files(path, roots) && linked() && order(roots) && shapes();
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

    // A file being read, and how far: the stack of them walks a chain of files named one by
    // the next as long as a file system holds.
    struct OpenFile {
        std::size_t file;                 // into files_
        std::size_t next = 0;             // its next product to look at
        std::vector<std::size_t> roots;   // its products no occurrence of the file places
        std::size_t naming = none;        // the node naming it; none for the file named first
        std::string what, key;            // how that node names it; the file as known
    };

    // Reads the file named first and, depth first in each file's order, every file named for a
    // part's shape; roots: the first file's roots.
    bool read_files(const std::string &path, std::vector<std::size_t> &roots)
    {
        std::vector<OpenFile> open;
        std::vector<std::string> naming;   // per file opened below the first: who names it
        auto failed = [this, &naming] {
            doubts_.error = chain(naming) + doubts_.error;
            return false;
        };
        if (!open_file(path, open))
            return false;
        for (;;) {
            OpenFile &at = open.back();
            const File &file = files_[at.file];
            const std::vector<FileProduct> &products = file.structure.products;
            while (at.next < products.size() && products[at.next].document.empty())
                ++at.next;
            doubts_.file = file.path;
            if (at.next == products.size()) {   // read whole
                OpenFile done = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    roots = done.roots;
                    return true;
                }
                naming.pop_back();
                doubts_.file = files_[open.back().file].path;
                if (done.roots.size() != 1)
                    return doubts_.fail(done.what + ", which holds " +
                                        std::to_string(done.roots.size()) +
                                        " products that no other holds; one is expected") ||
                           failed();
                by_path_[done.key] = done.roots[0];
                nodes_[done.naming].link = done.roots[0];
                absorbed_[done.roots[0]] = true;
                continue;
            }
            const std::size_t node = first_[at.file] + at.next++;
            const FileProduct &product = products[nodes_[node].product];
            const std::string what = product.label + ": product " + quoted_name(product.name) +
                                     " names " + product.document_label + " " +
                                     quoted_name(product.document);
            if (!nodes_[node].occurrences.empty())
                return doubts_.fail(what + " for its shape but has occurrences of its own, "
                                           "which is not supported") ||
                       failed();
            fs::path named = fs::path(file.path).parent_path() / product.document;
            const std::string key = key_of(named);
            auto known = by_path_.find(key);
            if (known != by_path_.end()) {
                if (known->second == none)
                    return doubts_.fail(what + ", which names this file again: a loop of files") ||
                           failed();
                nodes_[node].link = known->second;
                continue;
            }
            by_path_[key] = none;   // being read
            naming.push_back(shown_input(file.path) + ": " + what);
            if (!open_file(named.string(), open))
                return failed();
            open.back().naming = node;
            open.back().what = what;
            open.back().key = key;
        }
    }

    // The files naming one another down to where the reading stopped, as a message begins:
    // "A: #57: product "x" names #349 "b.stp": ", the first two, a count and the last one of
    // a long chain.
    static std::string chain(const std::vector<std::string> &naming)
    {
        std::string text;
        const std::size_t shown_first = 2;
        for (std::size_t i = 0; i < naming.size(); ++i) {
            if (i == shown_first && naming.size() > shown_first + 2) {
                text += "(" + std::to_string(naming.size() - shown_first - 1) +
                        " more files, each naming the next): ";
                i = naming.size() - 1;
            }
            text += naming[i] + ": ";
        }
        return text;
    }

    // Parses a file and takes its structure: a file read, open on top of open.
    bool open_file(const std::string &path, std::vector<OpenFile> &open)
    {
        doubts_.file = path;
        // Opened without waiting (a FIFO would keep the reader waiting for ever), and only a
        // regular file; the parser reads that very file through its descriptor.
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return doubts_.fail(std::string("cannot be read: ") + std::strerror(errno));
        struct stat status;
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            return doubts_.fail("cannot be read: not a file");
        }
        files_.emplace_back();
        File &file = files_.back();
        const std::size_t at = files_.size() - 1;
        file.path = path;
        out_.files.push_back(path);
        tell("parsing " + shown_input(path));
        if (options_.parsing)
            options_.parsing(shown_input(path));
        std::string why;
        bool parsed = parse_step(file.reader, "/proc/self/fd/" + std::to_string(fd), why);
        close(fd);
        if (!parsed)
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
        OpenFile opened;
        opened.file = at;
        for (std::size_t p = 0; p < s.products.size(); ++p)
            if (!placed[p])
                opened.roots.push_back(first + p);
        open.push_back(std::move(opened));
        return true;
    }

    void tell(const std::string &stage) const
    {
        if (options_.stage)
            options_.stage(stage);
    }

    // Each node's link made the end of its chain of links, once, so that content() takes one
    // step however long a chain of files named one by the next.
    bool linked()
    {
        std::vector<std::size_t> chain;
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            for (std::size_t at = n; nodes_[at].link != none; at = nodes_[at].link)
                chain.push_back(at);
            if (chain.empty())
                continue;
            const std::size_t end = nodes_[chain.back()].link;
            for (std::size_t at : chain)
                nodes_[at].link = end;
            chain.clear();
        }
        return true;
    }

    // The node whose content a node has: its own, or that of the product it names a file for.
    std::size_t content(std::size_t node) const
    {
        return nodes_[node].link == none ? node : nodes_[node].link;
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

    // Where a part's reading tells where it is, and how far a long mesh has come: here, the
    // options' transferring and meshing and the stage; in a worker, its channel to this process.
    struct Telling {
        std::function<void(Stage, const std::string &)> where;
        std::function<void(const std::string &)> nodes;   // "#5 (product "wavy"), 4096 nodes"
    };

    // Each part's shape transferred once, for its box and its mesh, here or by the workers (the
    // same reads applied in part order); then each assembly's box from its parts'.
    bool shapes()
    {
        PartsInTheirOwnFrames own_frames;
        std::vector<std::size_t> node_of(out_.products.size());
        for (std::size_t n = 0; n < nodes_.size(); ++n)
            if (index_[n] != none)
                node_of[index_[n]] = n;
        std::vector<std::size_t> parts;   // into out_.products
        for (std::size_t i = 0; i < out_.products.size(); ++i)
            if (out_.products[i].occurrences.empty())
                parts.push_back(i);
        if (options_.jobs > 1 && !parts.empty()) {
            if (!in_workers(parts, node_of))
                return false;
        } else {
            Telling here;
            here.where = [this](Stage stage, const std::string &where) {
                const auto &told = stage == Stage::meshing ? options_.meshing : options_.transferring;
                if (told)
                    told(where);
            };
            here.nodes = [this](const std::string &nodes) { tell(shapes_stage_ + ": " + nodes); };
            for (std::size_t k = 0; k < parts.size(); ++k) {
                parts_done(k, parts.size());
                PartRead read;
                part_shape(content(node_of[parts[k]]), read, here);
                if (!apply(read, out_.products[parts[k]]))
                    return false;
            }
            parts_done(parts.size(), parts.size());
        }
        for (StepProduct &p : out_.products)
            if (!p.occurrences.empty())
                p.has_box = placed_box(out_, p.occurrences, p.box_min, p.box_max);
        return true;
    }

    void parts_done(std::size_t done, std::size_t parts)
    {
        shapes_stage_ =
            "shapes: " + std::to_string(done) + " of " + std::to_string(parts) + " parts";
        tell(shapes_stage_);
    }

    // A part's read made the product's, its note the assembly's; false when it stops the reading.
    bool apply(PartRead &read, StepProduct &p)
    {
        if (!read.error.empty()) {
            doubts_.error = read.error;
            return false;
        }
        p.has_box = read.has_box;
        p.box_min = read.box_min;
        p.box_max = read.box_max;
        p.shape = std::move(read.shape);
        p.colours = std::move(read.colours);
        if (!read.note.empty())
            out_.notes.push_back(read.note);
        out_.too_fine += read.too_fine;
        return true;
    }

    // The parts read by options_.jobs worker processes, forked now that every file is parsed
    // (each has the parsed files as they are, none parses again): each takes the next part from
    // a counter they share and sends back its read, a record ('p', the part's number, then
    // write_part's); the reads are applied in part order once every worker has ended well. How
    // far a long mesh has come comes as a record of its own ('n', then the text).
    bool in_workers(const std::vector<std::size_t> &parts, const std::vector<std::size_t> &node_of)
    {
        void *shared = mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED)
            return doubts_.fail(std::string("cannot share the parts out: ") + std::strerror(errno));
        std::atomic<std::size_t> *next = new (shared) std::atomic<std::size_t>(0);
        std::vector<PartRead> reads(parts.size());
        std::size_t done = 0;
        bool malformed = false;
        std::vector<ChildEnd> ends;
        int stopped = 0;
        std::string error;
        {
            Children workers;
            const std::size_t count = std::min<std::size_t>(options_.jobs, parts.size());
            for (std::size_t w = 0; w < count && error.empty(); ++w)
                workers.start(
                    [this, &parts, &node_of, next](const ChildChannel &channel) {
                        return work(parts, node_of, *next, channel);
                    },
                    error);
            if (error.empty()) {
                parts_done(0, parts.size());
                ends = workers.wait([&](std::size_t, std::string &record) {
                    if (!record.empty() && record[0] == 'n') {
                        tell(shapes_stage_ + ": " + record.substr(1));
                        return;
                    }
                    std::size_t at = 1;
                    std::uint64_t k = 0;
                    if (record.empty() || record[0] != 'p' || !taken(record, at, k) ||
                        k >= parts.size() || !read_part(record, at, reads[k]) ||
                        at != record.size()) {
                        malformed = true;
                        return;
                    }
                    parts_done(++done, parts.size());
                });
            }
            stopped = workers.stopped_by();
        }
        munmap(shared, sizeof(std::atomic<std::size_t>));
        if (stopped)
            end_by(stopped);   // as it would have ended, its workers ended first
        if (!error.empty())
            return doubts_.fail("cannot start a process to read the parts: " + error);
        for (const ChildEnd &end : ends)
            if (!(end.exited && end.status == 0) && !end.ended_by_wait) {
                doubts_.error = died(end, shown_input(files_.front().path));
                return false;
            }
        if (malformed || done != parts.size())
            return doubts_.fail("the parts' processes sent " + std::to_string(done) + " of " +
                                std::to_string(parts.size()) + " parts' reads whole");
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (!apply(reads[k], out_.products[parts[k]]))
                return false;
        return true;
    }

    // A worker: the next part not yet taken, until none is left; its status.
    int work(const std::vector<std::size_t> &parts, const std::vector<std::size_t> &node_of,
             std::atomic<std::size_t> &next, const ChildChannel &channel)
    {
        Telling told;
        told.where = [&channel](Stage stage, const std::string &where) {
            channel.tell(stage, where);
        };
        told.nodes = [&channel](const std::string &nodes) { channel.send("n" + nodes); };
        for (std::size_t k; (k = next.fetch_add(1)) < parts.size();) {
            PartRead read;
            part_shape(content(node_of[parts[k]]), read, told);
            std::string record = "p";
            put(record, std::uint64_t(k));
            write_part(read, record);
            if (!channel.send(record))
                return 1;
        }
        return 0;
    }

    // The part's shape transferred, for its box and its mesh.
    void part_shape(std::size_t node, PartRead &read, const Telling &told)
    {
        File &file = files_[nodes_[node].file];
        const FileProduct &part = product(node);
        const std::string where = shown_input(file.path) + ": " + part.label + " (product " +
                                  quoted_name(part.name) + ")";
        told.where(Stage::reading, where);
        CollectedMessages messages;
        const int before = file.reader.NbShapes();
        if (!file.reader.TransferEntity(part.definition) || file.reader.NbShapes() == before)
            return;   // a product without a shape
        const TopoDS_Shape shape = file.reader.Shape(file.reader.NbShapes());
        Bnd_Box box = bounded(shape);
        if (box.IsVoid())
            return;
        Vec3 &lo = read.box_min, &hi = read.box_max;
        box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || std::fabs(lo[i]) > 1e300 ||
                std::fabs(hi[i]) > 1e300) {
                read.error = shown_input(file.path) + ": " + part.label + ": product " +
                             quoted_name(part.name) + ": its shape reaches out of range";
                return;
            }
        read.has_box = true;
        take_shape_colours(file);
        FaceColour colour = face_colours_of(file, shape);
        if (options_.shapes)
            mesh(shape, colour, where, part, read, told);
        else
            read.colours = face_colours(shape, colour);
    }

    // The part's mesh within the triangles allowed: --max-triangles (above it the part keeps
    // its box alone, as it would among the other parts) and the most a part holds (above it a
    // coarser mesh, told).
    void mesh(const TopoDS_Shape &shape, const FaceColour &colour, const std::string &where,
              const FileProduct &part, PartRead &read, const Telling &told)
    {
        told.where(Stage::meshing, where);
        const long long most = std::min(options_.max_triangles, options_.part_triangles);
        const bool coarse_tries = options_.max_triangles > options_.part_triangles;
        auto placed = [&told, &part](long long nodes, double coarser) {
            told.nodes(part.label + " (product " + quoted_name(part.name) + "), " +
                       std::to_string(nodes) + " nodes" +
                       (coarser > 1 ? ", " + std::to_string(long(coarser)) + " times coarser" : ""));
        };
        Shape mesh;
        Meshed meshed = mesh_part(shape, read.box_min, read.box_max, options_.detail, most,
                                  coarse_tries, mesh, colour, placed);
        read.colours = std::move(meshed.colours);
        const std::string above = "at the asked detail its mesh would pass " +
                                  std::to_string(options_.part_triangles) + " triangles";
        if (meshed.outcome == Meshed::TooFine && !coarse_tries)
            read.too_fine = true;   // told with the parts the shapes' total leaves boxed
        else if (meshed.outcome == Meshed::TooFine)
            read.note = where + " keeps its box alone: " + above + ", and 64 times coarser too";
        else if (meshed.outcome == Meshed::Coarser)
            read.note = where + " is meshed " + std::to_string(long(meshed.coarser)) +
                        " times coarser than asked: " + above;
        if (meshed.outcome == Meshed::Asked || meshed.outcome == Meshed::Coarser)
            read.shape = std::move(mesh);
    }

    // The shape's box as OpenCASCADE bounds it closely; a face on a B-spline surface of more
    // than big_surface poles by its poles instead, which hold it (bounding such a face closely
    // takes minutes).
    static Bnd_Box bounded(const TopoDS_Shape &shape)
    {
        const int big_surface = 4096;
        auto big = [big_surface](const TopoDS_Face &face) {
            BRepAdaptor_Surface surface(face, false);
            return surface.GetType() == GeomAbs_BSplineSurface &&
                   double(surface.NbUPoles()) * surface.NbVPoles() > big_surface;
        };
        Bnd_Box box;
        bool any_big = false;
        for (TopExp_Explorer face(shape, TopAbs_FACE); face.More() && !any_big; face.Next())
            any_big = big(TopoDS::Face(face.Current()));
        if (!any_big) {
            BRepBndLib::AddOptimal(shape, box, false, false);
            return box;
        }
        for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) {
            if (big(TopoDS::Face(face.Current())))
                BRepBndLib::Add(face.Current(), box, false);
            else
                BRepBndLib::AddOptimal(face.Current(), box, false, false);
        }
        for (TopExp_Explorer edge(shape, TopAbs_EDGE, TopAbs_FACE); edge.More(); edge.Next())
            BRepBndLib::AddOptimal(edge.Current(), box, false, false);
        for (TopExp_Explorer vertex(shape, TopAbs_VERTEX, TopAbs_EDGE); vertex.More();
             vertex.Next())
            BRepBndLib::AddOptimal(vertex.Current(), box, false, false);
        return box;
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
    std::string shapes_stage_;                     // "shapes: 12 of 1,000 parts"
};

}   // namespace

void write_part(const PartRead &part, std::string &out)
{
    put(out, part.has_box);
    for (const Vec3 *corner : {&part.box_min, &part.box_max})
        for (double v : *corner)
            put(out, v);
    put(out, bool(part.shape));
    if (part.shape) {
        put(out, std::uint64_t(part.shape->vertices));
        put(out, std::uint64_t(part.shape->triangles));
        put(out, part.shape->positions);
        put(out, part.shape->indices);
    }
    put(out, bool(part.colours));
    if (part.colours) {
        put(out, part.colours->has_model);
        put(out, std::uint64_t(part.colours->model));
        put(out, std::uint64_t(part.colours->runs.size()));
        for (const ColourRun &run : part.colours->runs)
            for (std::uint32_t v : {run.first, run.count, run.rgb})
                put(out, std::uint64_t(v));
    }
    put(out, part.note);
    put(out, part.too_fine);
    put(out, part.error);
}

bool read_part(const std::string &in, std::size_t &at, PartRead &part)
{
    bool ok = taken(in, at, part.has_box);
    for (Vec3 *corner : {&part.box_min, &part.box_max})
        for (double &v : *corner)
            ok = ok && taken(in, at, v);
    bool shaped = false;
    ok = ok && taken(in, at, shaped);
    part.shape.reset();
    if (ok && shaped) {
        Shape &shape = part.shape.emplace();
        ok = taken(in, at, shape.vertices) && taken(in, at, shape.triangles) &&
             taken(in, at, shape.positions) && taken(in, at, shape.indices);
    }
    bool coloured = false;
    ok = ok && taken(in, at, coloured);
    part.colours.reset();
    if (ok && coloured)
        ok = taken_colours(in, at, part.colours.emplace());
    return ok && taken(in, at, part.note) && taken(in, at, part.too_fine) &&
           taken(in, at, part.error);
}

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
    return step.too_fine + dropped;
}

bool read_step(const std::string &path, const ReadOptions &options, StepAssembly &out,
               std::string &error)
{
    auto reader = std::make_unique<AssemblyReader>(options, out);
    const bool done = reader->run(path, error);
    if (!options.free_at_end)
        static_cast<void>(reader.release());   // left to the process's end
    return done;
}
