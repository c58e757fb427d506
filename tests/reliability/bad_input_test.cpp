// The runner on broken input: each broken scene, script, registration file or option ends
// hostsim with status 2 and a message on standard error that names the file and the place (or
// the option), nothing is saved, and no file it was given is changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostsim_run.h"

namespace {

namespace fs = std::filesystem;

const char *const good_scene = R"({ "current": "TOP", "models": [
  { "name": "LAYOUT", "type": "part", "features": [ { "type": "csys", "name": "CS0" } ] },
  { "name": "BRACKET", "type": "part", "features": [ { "type": "csys", "name": "CS0" } ] },
  { "name": "TOP", "type": "assembly", "features": [
    { "type": "component", "model": "LAYOUT" },
    { "type": "component", "model": "BRACKET", "position": { "origin": [1, 2, 3],
      "x_axis": [1, 0, 0], "y_axis": [0, 1, 0] } } ] } ] })";

// In scene, script and registry texts, @DEMO@, @TEXT@ and @TOOLKIT@ stand for the add-in built
// here, the checkout's text folder and the stand-in library, @WORK@ for the case's folder. A
// null scene is the good one, a null registry hostsim's default; args are added as they stand,
// and "@SAVE@" is the save target. prepare, when given, makes what a text cannot say (a folder,
// a link, a NUL byte) in the case's folder after the files are written.
struct BadInput {
    const char *name;
    const char *scene;
    const char *script;
    const char *registry;
    std::vector<std::string> args;
    const char *message;   // expected in standard error
    void (*prepare)(const fs::path &work) = nullptr;
};

void write_file(const fs::path &path, const std::string &text)
{
    fs::remove_all(path);
    std::ofstream(path, std::ios::binary) << text;
}

void make_folder(const fs::path &path)
{
    fs::remove_all(path);
    fs::create_directories(path);
}

// A copy of the checkout's text folder in work/text, for a case to spoil.
void copy_text_folder(const fs::path &work)
{
    fs::copy(SOURCE_DIR "/text", work / "text", fs::copy_options::recursive);
}

// path becomes a pipe that a writer of its own keeps feeding with "x", no line feed ever, until
// the reader goes away: a script that never ends its first line, made without a large file.
void make_endless_line(const fs::path &path)
{
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // the writer is handed to init, so no one need wait for it
        if (fork() == 0) {
            signal(SIGPIPE, SIG_IGN);
            int fd = open(path.c_str(), O_WRONLY);
            static const std::string block(1 << 16, 'x');
            while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
            }
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A local socket bound at path: no file to write.
void make_socket(const fs::path &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
}

std::string pick_path_of_depth(int depth)
{
    std::string path = "BRACKET";
    for (int i = 1; i < depth; ++i)
        path += "/BRACKET";
    return path;
}

const char *const text_registry = "library @DEMO@\ntext_dir @WORK@/text\n";

const std::vector<std::string> saving = {"--save", "@SAVE@"};

const BadInput bad_inputs[] = {
    // scenes
    {"scene_missing", "@NONE@", "", nullptr, saving, "scene.json: cannot be read"},
    {"scene_bad_json", "{\"models\": [\n  {\"name\": \"A\",, }\n]}", "", nullptr, saving,
     "scene.json: invalid JSON at line 2, column 16"},
    {"scene_number_overflow",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C",
        "position": {"origin": [1e999, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})",
     "", nullptr, saving, "scene.json: invalid JSON at line 2, column"},
    {"scene_assembly_holds_itself",
     R"({"models": [{"name": "A", "type": "assembly", "features": [
        {"type": "component", "model": "A"}]}]})",
     "", nullptr, saving, "scene.json"},
    {"scene_axes_not_orthonormal",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C",
        "position": {"origin": [0, 0, 0], "x_axis": [1, 0, 0], "y_axis": [1, 0, 0]}}]}]})",
     "", nullptr, saving, "scene.json: models[0].features[0].position"},
    {"scene_is_a_folder", nullptr, "", nullptr, saving,
     "scene.json: cannot be read: it is a folder",
     [](const fs::path &work) { make_folder(work / "scene.json"); }},
    {"scene_is_endless_zeros", nullptr, "", nullptr, saving,
     "scene.json: cannot be read: line 1 holds a NUL byte; not a text file",
     [](const fs::path &work) {
         fs::remove(work / "scene.json");
         fs::create_symlink("/dev/zero", work / "scene.json");
     }},
    // a regular file is read in blocks as it is parsed: a number's place counts neither a
    // byte-order mark nor the blocks before, and a NUL byte past the first block says its line
    {"scene_number_overflow_after_a_byte_order_mark",
     "\xEF\xBB\xBF"
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C",
        "position": {"origin": [1e999, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})",
     "", nullptr, saving, "scene.json: invalid JSON at line 2, column 33: number overflow"},
    {"scene_nul_byte_after_many_blocks", nullptr, "", nullptr, saving,
     "scene.json: cannot be read: line 1500002 holds a NUL byte; not a text file",
     [](const fs::path &work) {
         write_file(work / "scene.json",
                    "{\"models\": [\n" + std::string(1500000, '\n') + std::string("]\0}", 3));
     }},
    // clang-format off
    {"scene_empty_path", nullptr, "", nullptr, {"--scene", "", "--save", "@SAVE@"},
     "--scene: an empty path names no file"},
    // clang-format on
    // positions composed down the assembly tree stay finite, as each position does
    {"scene_composed_position_not_finite",
     R"({"models": [{"name": "P", "type": "part"},
        {"name": "SUB", "type": "assembly", "features": [{"type": "component", "model": "P",
          "position": {"origin": [1e308, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]},
        {"name": "TOP", "type": "assembly", "features": [{"type": "component", "model": "SUB",
          "position": {"origin": [1e308, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})",
     "", nullptr, saving,
     "scene.json: models[2]: a position composed through the sub-assemblies of TOP is not finite"},
    {"scene_composed_offset_csys_not_finite",
     R"({"models": [{"name": "SUB", "type": "assembly", "features": [{"type": "csys", "name": "CS0"},
          {"type": "csys", "name": "CS1", "offset": {"from": "CS0", "moves": [{"move_x": 1e308}]}}]},
        {"name": "TOP", "type": "assembly", "features": [{"type": "component", "model": "SUB",
          "position": {"origin": [1e308, 0, 0], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0]}}]}]})",
     "", nullptr, saving,
     "scene.json: models[1]: a position composed through the sub-assemblies of TOP is not finite"},
    {"scene_box_min_above_max",
     R"({"models": [{"name": "A", "type": "part", "box": {"min": [0, 0, 5], "max": [1, 1, 1]},
        "features": [{"type": "csys", "name": "C"}]}]})",
     "", nullptr, saving, "scene.json: models[0].box: min is above max (the box of A)"},
    // names: no control character (a NUL or DEL inside), none beginning with "#", the form of
    // a reference by id
    {"scene_name_with_a_nul",
     "{\"models\": [{\"name\": \"A\", \"type\": \"part\", \"features\": [{\"type\": \"csys\", "
     "\"name\": \"CS1\\u0000X\"}]}]}",
     "", nullptr, saving,
     "scene.json: models[0].features[0].name: a name may not hold a control character"},
    {"scene_model_name_with_del", "{\"models\": [{\"name\": \"A\x7f\", \"type\": \"part\"}]}", "",
     nullptr, saving, "scene.json: models[0].name: a name may not hold a control character"},
    {"scene_name_beginning_with_hash",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "#1"}]}]})",
     "", nullptr, saving,
     "scene.json: models[0].features[0].name: a name may not begin with \"#\""},
    // a model name is a step of a pick path: none of its marks, no blank at either end
    {"scene_model_name_with_an_index", R"({"models": [{"name": "X[2]", "type": "part"}]})", "",
     nullptr, saving,
     "scene.json: models[0].name: a model name may not hold \"/\", \"[\" or \"]\", which pick "
     "paths use"},
    {"scene_model_name_with_a_slash", R"({"models": [{"name": "A/B", "type": "part"}]})", "",
     nullptr, saving, "scene.json: models[0].name: a model name may not hold \"/\""},
    {"scene_model_name_with_a_leading_blank", R"({"models": [{"name": " X", "type": "part"}]})", "",
     nullptr, saving, "scene.json: models[0].name: a model name may not begin or end with a blank"},
    {"scene_model_name_with_a_trailing_blank", R"({"models": [{"name": "X ", "type": "part"}]})",
     "", nullptr, saving,
     "scene.json: models[0].name: a model name may not begin or end with a blank"},
    // duplicate keys, at any depth, named with their place
    {"scene_duplicate_key",
     R"({"models": [], "current": "A", "models": [{"name": "A", "type": "part"}]})", "", nullptr,
     saving, "scene.json: the scene: the key \"models\" is given twice"},
    {"scene_duplicate_key_in_an_offset",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C"},
        {"type": "csys", "name": "D", "offset": {"from": "C", "moves": [{"move_x": 1, "move_x": 2}]}}]}]})",
     "", nullptr, saving,
     "scene.json: models[0].features[1].offset.moves[0]: the key \"move_x\" is given twice"},
    // ids: "#" and plain digits in range, and numbering that never passes the largest id
    {"scene_id_reference_out_of_range",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C"},
        {"type": "csys", "name": "D", "offset": {"from": "#4294967297"}}]}]})",
     "", nullptr, saving,
     "models[0].features[1].offset.from: \"#4294967297\" is not \"#\" and an id of plain digits"},
    {"scene_id_reference_with_a_space",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C"},
        {"type": "csys", "name": "D", "offset": {"from": "# 1"}}]}]})",
     "", nullptr, saving, "offset.from: \"# 1\" is not \"#\" and an id of plain digits"},
    {"scene_id_reference_with_a_sign",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C"},
        {"type": "csys", "name": "D", "offset": {"from": "#+1"}}]}]})",
     "", nullptr, saving, "offset.from: \"#+1\" is not \"#\" and an id of plain digits"},
    {"scene_id_reference_zero",
     R"({"models": [{"name": "A", "type": "part", "features": [{"type": "csys", "name": "C"},
        {"type": "csys", "name": "D", "offset": {"from": "#0"}}]}]})",
     "", nullptr, saving, "offset.from: \"#0\" is not \"#\" and an id of plain digits"},
    {"scene_no_id_left",
     R"({"models": [{"name": "A", "type": "part", "features": [
        {"type": "csys", "name": "C", "id": 2147483647}, {"type": "other"}]}]})",
     "", nullptr, saving,
     "scene.json: models[0].features[1]: no feature id is left after 2147483647"},
    // scripts
    {"script_missing", nullptr, "@NONE@", nullptr, saving,
     "cannot read script @WORK@/none/script.txt: No such file or directory"},
    {"script_is_a_folder", nullptr, "", nullptr, saving,
     "cannot read script @WORK@/script.txt: it is a folder",
     [](const fs::path &work) { make_folder(work / "script.txt"); }},
    {"script_line_with_a_nul_byte", nullptr, "", nullptr, saving,
     "script.txt:2: the line holds a NUL byte; a script is text",
     [](const fs::path &work) {
         write_file(work / "script.txt", std::string("menubar tMenuBar demo\nmenu QU\0IT\n", 33));
     }},
    {"script_long_line_quoted_short", nullptr, "", nullptr, saving,
     "script.txt:1: current XXXXXXXXXX",
     [](const fs::path &work) {
         write_file(work / "script.txt", "current " + std::string(10000000, 'X') + "\n");
     }},
    {"script_control_characters_escaped", nullptr,
     "menubar tMenuBar demo\nmenu A\x1b[2J\x7f\tB\xc2\x9b\n", nullptr, saving,
     "script.txt:2: menu A\\x1B[2J\\x7F\\tB\\u009B: menu demo has no button "
     "A\\x1B[2J\\x7F\\tB\\u009B"},
    {"script_pick_index_with_a_sign", nullptr,
     "menubar tMenuBar demo\nmenu 拘束配置.\npick BRACKET[+1]\n", nullptr, saving,
     "script.txt:3: pick BRACKET[+1]: no component BRACKET[+1] in TOP"},
    {"script_pick_index_with_a_blank", nullptr,
     "menubar tMenuBar demo\nmenu 拘束配置.\npick BRACKET[ 1]\n", nullptr, saving,
     "script.txt:3: pick BRACKET[ 1]: no component BRACKET[ 1] in TOP"},
    {"script_pick_id_out_of_range", nullptr,
     "menubar tMenuBar demo\nmenu 拘束配置.\npick #4294967298\n", nullptr, saving,
     "script.txt:3: pick #4294967298: no component #4294967298 in TOP"},
    {"script_pick_id_zero", nullptr, "menubar tMenuBar demo\nmenu 拘束配置.\npick #0\n", nullptr,
     saving, "script.txt:3: pick #0: no component #0 in TOP"},
    {"script_pick_path_too_deep", nullptr, "", nullptr, saving,
     "the pick path is deeper than the host allows (25 components)",
     [](const fs::path &work) {
         write_file(work / "script.txt",
                    "menubar tMenuBar demo\nmenu 拘束配置.\npick " + pick_path_of_depth(26) + "\n");
     }},
    // a script and standard input are read a line at a time, and bounded as they are read
    {"script_endless_first_line", nullptr, "", nullptr, saving,
     "script.txt:1: the acts hold more than 67108864 bytes, the most a text file may hold",
     [](const fs::path &work) { make_endless_line(work / "script.txt"); }},
    {"stdin_endless_first_line", nullptr, "@STDIN@", nullptr, saving,
     "stdin:1: the acts hold more than 67108864 bytes, the most a text file may hold",
     [](const fs::path &work) { make_endless_line(work / "script.txt"); }},
    {"stdin_endless_zeros", nullptr, "@STDIN@", nullptr, saving,
     "stdin:1: the line holds a NUL byte; a script is text",
     [](const fs::path &work) {
         fs::remove(work / "script.txt");
         fs::create_symlink("/dev/zero", work / "script.txt");
     }},
    // ids and indexes in picks as in scenes: plain decimal digits without a leading zero
    {"script_pick_id_with_a_leading_zero", nullptr,
     "menubar tMenuBar demo\nmenu 拘束配置.\npick #04\n", nullptr, saving,
     "script.txt:3: pick #04: no component #04 in TOP"},
    {"script_pick_index_with_a_leading_zero", nullptr,
     "menubar tMenuBar demo\nmenu 拘束配置.\npick BRACKET[01]\n", nullptr, saving,
     "script.txt:3: pick BRACKET[01]: no component BRACKET[01] in TOP"},
    {"script_act_at_the_wrong_time", nullptr, "menubar tMenuBar demo\npick BRACKET\n", nullptr,
     saving, "script.txt:2: pick BRACKET: the host is waiting for a menu button"},
    {"script_unknown_verb", nullptr, "# first\njump now\n", nullptr, saving,
     "script.txt:2: jump now: the host is waiting for a menubar command"},
    {"script_unknown_menubar_button", nullptr, "menubar tMenuBar nothing\n", nullptr, saving,
     "script.txt:1: menubar tMenuBar nothing: no such menubar button"},
    {"script_unknown_menu_button", nullptr, "menubar tMenuBar demo\nmenu NOTHING\n", nullptr,
     saving, "script.txt:2: menu NOTHING: menu demo has no button NOTHING"},
    {"script_unknown_menu_button_number", nullptr, "menubar tMenuBar demo\nmenu 0\n", nullptr,
     saving, "script.txt:2: menu 0: menu demo has no button 0; its buttons: 名前設定. 四捨五入."},
    {"script_unknown_pick", nullptr, "menubar tMenuBar demo\nmenu 拘束配置.\npick NOTHERE\n",
     nullptr, saving, "script.txt:3: pick NOTHERE: no component NOTHERE in TOP"},
    {"script_unknown_model", nullptr, "current NOTHERE\n", nullptr, saving,
     "script.txt:1: current NOTHERE: no model NOTHERE in session"},
    // registration files
    {"registry_missing", nullptr, "", "@NONE@", saving,
     "registration file @WORK@/none/demo.reg: cannot be read: No such file or directory"},
    {"registry_unknown_entry", nullptr, "", "library @DEMO@\ncolour red\ntext_dir @TEXT@\n", saving,
     "demo.reg:2: unknown entry colour"},
    {"registry_without_text_dir", nullptr, "", "library @DEMO@\n", saving,
     "demo.reg: needs a library and a text_dir line"},
    {"registry_library_not_a_library", nullptr, "", "library scene.json\ntext_dir @TEXT@\n", saving,
     "cannot load"},
    {"registry_library_without_entries", nullptr, "", "library @TOOLKIT@\ntext_dir @TEXT@\n",
     saving, "lacks user_initialize_plus or user_terminate_plus"},
    // the text folder, read whole at start-up
    {"text_folder_missing", nullptr, "", "library @DEMO@\ntext_dir @NONE@\n", saving,
     "text folder @WORK@/none: cannot be read: No such file or directory"},
    {"text_folder_is_a_file", nullptr, "", "library @DEMO@\ntext_dir @WORK@/scene.json\n", saving,
     "text folder @WORK@/scene.json: cannot be read: not a folder"},
    {"message_file_is_a_dangling_link", nullptr, "", text_registry, saving,
     "text/demo_msg.txt: cannot be read: No such file or directory",
     [](const fs::path &work) {
         copy_text_folder(work);
         fs::remove(work / "text" / "demo_msg.txt");
         fs::create_symlink("gone.txt", work / "text" / "demo_msg.txt");
     }},
    {"menu_file_holds_a_nul_byte", nullptr, "", text_registry, saving,
     "text/menus/demo1.mnu: cannot be read: line 2 holds a NUL byte; not a text file",
     [](const fs::path &work) {
         copy_text_folder(work);
         write_file(work / "text" / "menus" / "demo1.mnu",
                    std::string("menu demo1\nbutton A\0\n", 20));
     }},
    // options
    {"fault_plan_not_a_number",
     nullptr,
     "",
     nullptr,
     {"--fail-call", "x", "--save", "@SAVE@"},
     "--fail-call x: expected K or K:STATUS"},
    {"fault_plan_call_zero",
     nullptr,
     "",
     nullptr,
     {"--fail-from", "0", "--save", "@SAVE@"},
     "--fail-from 0: expected K or K:STATUS"},
    {"fault_plan_bad_status",
     nullptr,
     "",
     nullptr,
     {"--fail-call", "3:-1x", "--save", "@SAVE@"},
     "--fail-call 3:-1x: expected K or K:STATUS"},
    {"fault_plan_status_no_error",
     nullptr,
     "",
     nullptr,
     {"--fail-call", "3:0", "--save", "@SAVE@"},
     "--fail-call 3:0: expected K or K:STATUS"},
    {"host_variant_unknown",
     nullptr,
     "",
     nullptr,
     {"--host-variant", "long-input,deep", "--save", "@SAVE@"},
     "unknown host variant \"deep\" (known: csys-offset,name-case,long-input,visit-status,"
     "deep-pick,missing-element)"},
    {"host_variant_empty_name",
     nullptr,
     "",
     nullptr,
     {"--host-variant", ",long-input", "--save", "@SAVE@"},
     "unknown host variant \"\""},
    // an empty name is refused wherever it stands, and a long one is cut as input is
    {"host_variant_empty_name_last",
     nullptr,
     "",
     nullptr,
     {"--host-variant", "csys-offset,", "--save", "@SAVE@"},
     "unknown host variant \"\""},
    {"host_variant_empty_list",
     nullptr,
     "",
     nullptr,
     {"--host-variant", "", "--save", "@SAVE@"},
     "unknown host variant \"\""},
    {"host_variant_long_name",
     nullptr,
     "",
     nullptr,
     {"--host-variant", "csys-offset," + std::string(5000, 'v'), "--save", "@SAVE@"},
     "... (5000 bytes in all)\" (known: csys-offset,name-case"},
    // files written: refused before the session, with the system's reason
    {"save_into_a_missing_folder",
     nullptr,
     "",
     nullptr,
     {"--save", "@NONE@/out.json"},
     "none/out.json: cannot be written: No such file or directory"},
    {"save_into_a_file",
     nullptr,
     "",
     nullptr,
     {"--save", "@WORK@/scene.json/out.json"},
     "scene.json/out.json: cannot be written: Not a directory"},
    {"save_to_a_folder",
     nullptr,
     "",
     nullptr,
     {"--save", "@WORK@"},
     ": cannot be written: it is a folder"},
    {"save_to_an_empty_path",
     nullptr,
     "",
     nullptr,
     {"--save", ""},
     "--save: an empty path names no file"},
    {"save_over_the_scene",
     nullptr,
     "",
     nullptr,
     {"--save", "@WORK@/./scene.json"},
     "--save @WORK@/./scene.json: names the scene; it is read, never written"},
    {"save_and_call_log_in_one_file",
     nullptr,
     "",
     nullptr,
     {"--save", "@SAVE@", "--call-log", "@WORK@/../@BASE@/saved.json"},
     "names the file of --save too"},
    {"call_log_into_a_file",
     nullptr,
     "",
     nullptr,
     {"--call-log", "@WORK@/scene.json/calls.txt", "--save", "@SAVE@"},
     "--call-log @WORK@/scene.json/calls.txt: cannot be written: Not a directory"},
    // no output replaces a file the session reads, named as it stands or through a link
    {"save_over_the_script",
     nullptr,
     "# the user's acts\n",
     nullptr,
     {"--save", "@WORK@/script.txt"},
     "--save @WORK@/script.txt: names the script; it is read, never written"},
    {"call_log_over_a_link_to_the_script",
     nullptr,
     "# the user's acts\n",
     nullptr,
     {"--call-log", "@WORK@/acts.txt", "--save", "@SAVE@"},
     "--call-log @WORK@/acts.txt: names the script; it is read, never written",
     [](const fs::path &work) { fs::create_symlink("script.txt", work / "acts.txt"); }},
    {"view_over_the_registration_file",
     nullptr,
     "",
     "library @DEMO@\ntext_dir @TEXT@\n",
     {"--view", "@WORK@/demo.reg", "--save", "@SAVE@"},
     "--view @WORK@/demo.reg: names the registration file; it is read, never written"},
    {"save_over_the_addin_library",
     nullptr,
     "",
     "library addin.so\ntext_dir @TEXT@\n",
     {"--save", "@WORK@/addin.so"},
     "--save @WORK@/addin.so: names the add-in library; it is read, never written",
     [](const fs::path &work) { fs::copy_file(DEMO_LIBRARY, work / "addin.so"); }},
    {"save_over_a_menu_file",
     nullptr,
     "",
     text_registry,
     {"--save", "@WORK@/text/menus/demo1.mnu"},
     "--save @WORK@/text/menus/demo1.mnu: names the add-in's text file",
     copy_text_folder},
    // every kind of output is checked before the session
    {"save_to_a_socket",
     nullptr,
     "",
     nullptr,
     {"--save", "@WORK@/socket"},
     "socket: cannot be written: not a file, a pipe or a character device",
     [](const fs::path &work) { make_socket(work / "socket"); }},
};

std::string filled(std::string text, const fs::path &work)
{
    const std::pair<std::string, std::string> marks[] = {{"@DEMO@", DEMO_LIBRARY},
                                                         {"@TEXT@", SOURCE_DIR "/text"},
                                                         {"@TOOLKIT@", TOOLKIT_LIBRARY},
                                                         {"@SAVE@", (work / "saved.json").string()},
                                                         {"@NONE@", (work / "none").string()},
                                                         {"@WORK@", work.string()},
                                                         {"@BASE@", work.filename().string()}};
    for (const auto &[mark, value] : marks)
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
    return text;
}

// Every C0 control but the line feed, and DEL.
std::string control_characters()
{
    std::string controls;
    for (int c = 1; c < 0x20; ++c)
        if (c != '\n')
            controls += static_cast<char>(c);
    return controls + '\x7f' + std::string(1, '\0');
}

void PrintTo(const BadInput &bad, std::ostream *out)
{
    *out << bad.name;
}

class BadInputs : public testing::TestWithParam<BadInput> {};

}   // namespace

TEST_P(BadInputs, EndWithTheirMessageAndStatusTwoAndNothingSaved)
{
    const BadInput &bad = GetParam();
    fs::path work = fresh_folder(testing::TempDir(), "bad_input." + std::string(bad.name));
    // A text of "@NONE@" stands for a file that is not there.
    auto file = [&work](const char *name, const char *text) {
        fs::path path = work / name;
        if (std::string(text) == "@NONE@")
            return (work / "none" / name).string();
        std::ofstream(path, std::ios::binary) << filled(text, work);
        return path.string();
    };
    // A script of "@STDIN@" is read from standard input: what prepare leaves in script.txt.
    bool on_stdin = std::string(bad.script) == "@STDIN@";
    std::vector<std::string> args = {"--scene",
                                     file("scene.json", bad.scene ? bad.scene : good_scene)};
    std::string script = file("script.txt", on_stdin ? "" : bad.script);
    if (!on_stdin)
        args.insert(args.end(), {"--script", script});
    if (bad.registry)
        args.insert(args.end(), {"--addin", file("demo.reg", bad.registry)});
    for (const std::string &arg : bad.args)
        args.push_back(filled(arg, work));
    if (bad.prepare)
        bad.prepare(work);
    // what the run must leave as it was: every regular file it was given
    std::vector<std::pair<fs::path, std::string>> given;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work))
        if (entry.is_regular_file() && !entry.is_symlink())
            given.push_back({entry.path(), read_text(entry.path().string())});

    RunResult run = run_hostsim(args, work.string(), on_stdin ? script : "/dev/null");
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, 2) << run.err;
    std::string message = filled(bad.message, work);
    EXPECT_NE(run.err.find(message), std::string::npos)
        << "expected: " << message << "\nstandard error: " << run.err;
    EXPECT_FALSE(sanitizer_report(run.err)) << run.err;
    // input is quoted escaped and cut short: no control character but the line break reaches
    // the terminal, and no message runs on for pages
    EXPECT_EQ(run.err.find_first_of(control_characters()), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 2000u) << run.err.substr(0, 2000);
    EXPECT_FALSE(file_exists((work / "saved.json").string())) << "a scene was saved";
    EXPECT_FALSE(file_exists((work / "saved.json.part").string())) << "a part of a scene was left";
    for (const auto &[path, text] : given) {
        if (path.filename() != "run.out" && path.filename() != "run.err") {
            EXPECT_EQ(read_text(path.string()), text) << path << " was changed";
        }
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Runner, BadInputs, testing::ValuesIn(bad_inputs),
                         [](const testing::TestParamInfo<BadInput> &info) {
                             return std::string(info.param.name);
                         });

// ---- under a memory limit -----------------------------------------------------------------------

namespace {

// hostsim under an address-space limit of kib KiB (ulimit -v): scene.json and args in work.
RunResult run_limited(long kib, const fs::path &work, std::vector<std::string> args,
                      const std::string &input = "/dev/null")
{
    args.insert(args.begin(), {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                               HOSTSIM, "--scene", (work / "scene.json").string()});
    return run_program("/bin/sh", args, work.string(), input);
}

// The smallest address-space limit, to the MiB, under which hostsim plays an empty script to
// its end; 0 when 1 GiB is not enough. What a session holds beyond that is what it reads.
long smallest_limit_kib(const fs::path &work)
{
    auto plays = [&work](long mib) {
        RunResult run = run_limited(mib << 10, work, {"--script", "/dev/null"});
        return run.exited && run.status == 0 && run.out == "demo END \n";
    };
    long fails = 1, plays_at = 1024;
    if (!plays(plays_at))
        return 0;
    while (plays_at - fails > 1) {
        long mid = (fails + plays_at) / 2;
        (plays(mid) ? plays_at : fails) = mid;
    }
    return plays_at << 10;
}

// Acts that never end a line, or a NUL at once, from a script file or from standard input,
// with 16 MiB more than a session needs: too little to reach the 64 MiB cap of a line.
struct LimitedInput {
    const char *name;
    bool on_stdin;
    void (*make)(const fs::path &path);
    const char *message;
};

void link_to_zeros(const fs::path &path)
{
    fs::remove(path);
    fs::create_symlink("/dev/zero", path);
}

const LimitedInput limited_inputs[] = {
    {"script_endless_line", false, make_endless_line, "hostsim: out of memory"},
    {"stdin_endless_line", true, make_endless_line, "hostsim: out of memory"},
    {"script_zeros", false, link_to_zeros, "script.txt:1: the line holds a NUL byte"},
    {"stdin_zeros", true, link_to_zeros, "stdin:1: the line holds a NUL byte"},
};

void PrintTo(const LimitedInput &input, std::ostream *out)
{
    *out << input.name;
}

class UnderAMemoryLimit : public testing::TestWithParam<LimitedInput> {};

}   // namespace

// A read that runs out of memory ends the session with a message and status 2, as the caps do,
// never as a session that ran to its end.
TEST_P(UnderAMemoryLimit, UnendingInputEndsWithAMessageAndStatusTwo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: ulimit -v stops it "
                    "from starting at all";
#endif
    const LimitedInput &input = GetParam();
    fs::path work = fresh_folder(testing::TempDir(), "memory_limit." + std::string(input.name));
    std::ofstream(work / "scene.json") << good_scene;
    static const long needed = smallest_limit_kib(work);
    ASSERT_GT(needed, 0) << "hostsim does not play an empty script within 1 GiB";
    fs::path acts = work / "script.txt";
    input.make(acts);
    RunResult run =
        input.on_stdin
            ? run_limited(needed + (16 << 10), work, {"--save", (work / "saved.json").string()},
                          acts.string())
            : run_limited(needed + (16 << 10), work,
                          {"--script", acts.string(), "--save", (work / "saved.json").string()});
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(input.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("demo END"), std::string::npos) << run.out;
    EXPECT_FALSE(file_exists((work / "saved.json").string())) << "a scene was saved";
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Runner, UnderAMemoryLimit, testing::ValuesIn(limited_inputs),
                         [](const testing::TestParamInfo<LimitedInput> &info) {
                             return std::string(info.param.name);
                         });

// ---- long words and control characters in the acts ------------------------------------------

namespace {

// An act with a word that is no name, and what hostsim tells of it: the word escaped and cut
// short, and no "did you mean" sought for a word too long to be a slip, whether the act is
// refused (status 2) or looks and finds nothing (status 0). In script, @WORD@ stands for a word
// of 8 MiB; in told, @CUT@ for that word as messages quote it.
struct StrangeWord {
    const char *name;
    const char *script;
    int status;
    const char *told;
};

const StrangeWord strange_words[] = {
    {"unknown_act", "@WORD@\n", 2,
     "script.txt:1: @CUT@: the host is waiting for a menubar command"},
    {"current", "current @WORD@\n", 2, "script.txt:1: current XXXXXXXX"},
    {"menu", "menubar tMenuBar demo\nmenu @WORD@\n", 2,
     "menu demo has no button @CUT@; its buttons: 名前設定."},
    {"pick", "menubar tMenuBar demo\nmenu 拘束配置.\npick @WORD@\n", 2,
     "no component @CUT@ in TOP\n"},
    {"where", "where @WORD@\n", 0, "no component @CUT@ in TOP\n"},
    {"tree", "tree @WORD@\n", 0, "no model @CUT@ in session\n"},
    // what would set the terminal's title or colour is shown escaped, and so is a near name's
    // path made of it
    {"where_escape", "where \x1b]0;TITLE\x07\n", 0, "no component \\x1B]0;TITLE\\x07 in TOP\n"},
    {"where_escape_near", "where BRACKT\x1b\n", 0,
     "no component BRACKT\\x1B in TOP; did you mean BRACKET?\n"},
    {"tree_escape", "tree \x1b[32mGREEN\n", 0, "no model \\x1B[32mGREEN in session\n"},
};

std::string with_long_word(std::string text, const char *mark, const std::string &word)
{
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, std::strlen(mark), word);
    return text;
}

void PrintTo(const StrangeWord &word, std::ostream *out)
{
    *out << word.name;
}

class StrangeWords : public testing::TestWithParam<StrangeWord> {};

}   // namespace

// Each under a memory limit of 160 MiB above what a session needs (none under AddressSanitizer):
// a word of 8 MiB is read, refused and quoted within it, where comparing it with every name,
// character by character, took some 290 MiB (and half a minute).
TEST_P(StrangeWords, AreQuotedShortAndNeverCompared)
{
    const StrangeWord &word = GetParam();
    fs::path work = fresh_folder(testing::TempDir(), "strange_word." + std::string(word.name));
    std::ofstream(work / "scene.json") << good_scene;
    std::ofstream(work / "script.txt", std::ios::binary)
        << with_long_word(word.script, "@WORD@", std::string(8 << 20, 'X'));
    std::string told =
        with_long_word(word.told, "@CUT@", std::string(120, 'X') + "... (8388608 bytes in all)");
    std::vector<std::string> args = {"--script", (work / "script.txt").string()};
#if defined(__SANITIZE_ADDRESS__)
    args.insert(args.begin(), {"--scene", (work / "scene.json").string()});
    RunResult run = run_hostsim(args, work.string());
#else
    static const long needed = smallest_limit_kib(work);
    ASSERT_GT(needed, 0) << "hostsim does not play an empty script within 1 GiB";
    RunResult run = run_limited(needed + (160 << 10), work, args);
#endif
    std::string err = run.err.substr(0, 2000);
    EXPECT_TRUE(run.exited) << "killed by signal " << run.status;
    EXPECT_EQ(run.status, word.status) << err;
    EXPECT_NE(run.err.find(told), std::string::npos)
        << "expected: " << told << "\nstandard error: " << err;
    EXPECT_EQ(run.err.find_first_of(control_characters()), std::string::npos) << err;
    EXPECT_LT(run.err.size(), 2000u) << err;
    EXPECT_FALSE(sanitizer_report(run.err)) << err;
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Runner, StrangeWords, testing::ValuesIn(strange_words),
                         [](const testing::TestParamInfo<StrangeWord> &info) {
                             return std::string(info.param.name);
                         });
