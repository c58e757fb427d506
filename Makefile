# make test: install what is missing (Debian, as root), configure, build, run every test.
# make check: the quick loop in a lean tree of its own (build-check: no page, no importer, no
# benchmarks, so no node, OpenCASCADE or Google Benchmark): build, then the unit, runner,
# layout and session tests.
# make demo: hostsim, the add-in and the page only, then an example session (DEMO=folder with
# scene.json, script.txt); the models as the session left them go to $(BUILD)/demo.saved.json,
# its 3D page to $(BUILD)/demo.html.
# make demo-step: the STEP test assembly imported with hostsim-import, then examples/step_assembly,
# its page to $(BUILD)/demo-step.html.
BUILD ?= build
CHECK_BUILD ?= build-check
DEMO ?= examples/placement
STEP_DATA ?= tests/data/step
PACKAGES = cmake g++ make libgtest-dev nlohmann-json3-dev libcli11-dev pkg-config \
           clang libclang-rt-14-dev libbenchmark-dev time libedit-dev expect jq chromium \
           libocct-data-exchange-dev libocct-ocaf-dev libocct-foundation-dev \
           libocct-modeling-data-dev libocct-modeling-algorithms-dev libtbb-dev ccache
FUZZ_TARGETS = scene script name
FUZZ_SECONDS ?= 60

# cmake's build runs make within make: the "Entering directory" lines that would print tell a
# person nothing.
MAKEFLAGS += --no-print-directory

# The parts of the build each can do without (CMakeLists.txt); all on in $(BUILD).
LEAN = -DHOSTSIM_BUILD_VIEW=OFF -DHOSTSIM_BUILD_IMPORT=OFF -DHOSTSIM_BUILD_BENCHMARKS=OFF

.PHONY: all deps windows-deps configure build check test run-tests sanitize-build demo demo-step demo-programs demo-step-programs bench bench-import bench-view screenshot sanitize fuzz-build fuzz fuzz-replay accept clean windows dist

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	command -v node >/dev/null 2>&1 || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	    echo "installing:" $$missing; \
	    if [ "$$(id -u)" != 0 ]; then echo "run as root to install them" >&2; exit 1; fi; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

# LAUNCHER=ccache: $(BUILD) compiles through it (make test sets it, below).
LAUNCHER ?=
configure: deps
	@echo "configuring $(BUILD) (cmake; its lines in $(BUILD)/configure.log)"
	@cmake -E make_directory $(BUILD) && cmake -S . -B $(BUILD) \
	    $(if $(LAUNCHER),-DCMAKE_CXX_COMPILER_LAUNCHER=$(LAUNCHER) -DCMAKE_C_COMPILER_LAUNCHER=$(LAUNCHER)) \
	    > $(BUILD)/configure.log 2>&1 || { cat $(BUILD)/configure.log; exit 1; }

build: configure
	cmake --build $(BUILD) -j2

# The 32-bit Windows build (mingw-w64) in $(WIN_BUILD): demo.dll, toolkit.dll, hostsim.exe.
# TOOLKIT_IMPORT_LIB=PATH links demo.dll against the host toolkit's import library instead of
# toolkit.dll (docs/windows.md).
WIN_BUILD ?= build-win
TOOLKIT_IMPORT_LIB ?=
windows: deps
	TOOLKIT_IMPORT_LIB="$(if $(TOOLKIT_IMPORT_LIB),$(abspath $(TOOLKIT_IMPORT_LIB)))" \
	    tools/windows-build $(WIN_BUILD)

# The cross compiler and Wine (tools/install-windows-deps.sh, as root; nothing when they are
# there). Without them the Windows stages say what they skip.
windows-deps:
	@tools/install-windows-deps.sh || true

# The release bundle in dist/: demo.dll, text/, demo.reg (README: Installing the add-in).
dist: windows
	tools/make-dist $(WIN_BUILD) dist

# The quick loop, in $(CHECK_BUILD) without the page, the importer and the benchmarks (and
# without installing anything): the tests labelled unit, session, runner and layout, two at a
# time; the fault sweep, the large inputs, the terminal and the docs' examples are left out.
check:
	cmake -S . -B $(CHECK_BUILD) $(LEAN)
	cmake --build $(CHECK_BUILD) -j2
	cd $(CHECK_BUILD) && ctest -j2 --output-on-failure -L '^(unit|session|runner|layout)$$'

# Every test, the Windows build's under Wine, then under the sanitizers every test that needs
# their build, then the fuzz corpora replayed; ctest runs TEST_JOBS tests at a time, the slowest
# first (tools/test-costs). Each stage tells its time at its end (tools/stage), and all of them are
# told again at the end, or after the stage that failed. Every package is installed before the
# first stage, the Windows build's cross compiler and Wine too (windows-deps), so that the
# stages' times are the gate's own work, not downloads.
# $(BUILD) compiles through ccache unless the environment names a launcher of its own: the clone
# test builds the importer again, from a copy of the checkout inside $(BUILD), and the cache
# gives that build the objects $(BUILD) compiled from the same sources with the same flags. Its
# paths are taken relative to the checkout (CCACHE_BASEDIR) and the folder compiled in is left
# out of the hash (CCACHE_NOHASHDIR), so the copy's compile lines are the build's. The cache
# takes a compile's files from the compiler's own list of them (CCACHE_DEPEND), rather than
# running the preprocessor once more on every miss; a file the copy lacks still fails its
# compile, as no entry of the cache then has all its files and the compiler runs.
STAGES = $(BUILD)/stages.txt
STAGE = tools/stage $(STAGES)
test: export CCACHE_BASEDIR ?= $(CURDIR)
test: export CCACHE_NOHASHDIR ?= 1
test: export CCACHE_DEPEND ?= 1
test: deps windows-deps
	@rm -f $(STAGES)
	@$(STAGE) build $(MAKE) --no-print-directory build \
	    $(if $(CMAKE_CXX_COMPILER_LAUNCHER),,LAUNCHER=ccache)
	@$(STAGE) tests $(MAKE) --no-print-directory -o build -o configure -o deps run-tests
	@$(STAGE) windows-build $(MAKE) --no-print-directory -o deps windows
	@$(STAGE) windows-tests tools/windows-test $(WIN_BUILD)
	@$(STAGE) sanitize-build $(MAKE) --no-print-directory -o deps sanitize-build
	@$(STAGE) sanitize-tests $(MAKE) --no-print-directory -o sanitize-build sanitize
	@$(STAGE) fuzz-build $(MAKE) --no-print-directory -o deps fuzz-build
	@$(STAGE) fuzz-replay $(MAKE) --no-print-directory -o fuzz-build fuzz-replay
	@tools/stage $(STAGES)

# One test more at a time than the machine has cores: many tests wait for a while (on a child they
# started, a browser, a terminal), and the one more keeps every core busy meanwhile.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) + 1 )))

# Every test in $(BUILD) as it is built, TEST_JOBS at a time, the slowest first. The importer's tests
# run in the clone test, built from a copy of the checkout (the same sources, compiler and
# flags): where $(BUILD) has that test, they are not run a second time beside it.
RUN_IN_CLONE = ^import$$
run-tests: build
	tools/test-costs $(BUILD)
	cd $(BUILD) && ctest -j$(TEST_JOBS) --output-on-failure \
	    $$(ctest -N -L '^clone$$' | grep -q '^ *Test *#' && echo '-LE $(RUN_IN_CLONE)')

demo: demo-programs
	@echo "make demo: hostsim plays $(DEMO)/script.txt on $(DEMO)/scene.json with the add-in; the session:"
	@$(BUILD)/hostsim --scene $(DEMO)/scene.json --script $(DEMO)/script.txt \
	    --save $(BUILD)/demo.saved.json --view $(BUILD)/demo.html
	@echo "The models as the session left them: $(abspath $(BUILD)/demo.saved.json)"
	@echo "The session in 3D: $(abspath $(BUILD)/demo.html)"

# What the demos run, built in $(BUILD); the build steps are targets of their own, so that the
# docs' examples can run `make demo` against the build the other tests use without building it
# (tests/docs/run-examples marks them done with make -o).
demo-programs: configure
	@echo "make demo: building hostsim, the add-in and the page in $(BUILD), some minutes the first time (the build's lines: $(BUILD)/demo-build.log)"
	@cmake --build $(BUILD) -j2 --target hostsim demo > $(BUILD)/demo-build.log 2>&1 || \
	    { cat $(BUILD)/demo-build.log; exit 1; }

demo-step-programs: configure
	cmake --build $(BUILD) -j2 --target hostsim demo hostsim-import

# The picture of the page in the README (docs/view.png): the STEP example after its batch
# placement, taken in headless Chromium.
screenshot: demo-programs
	$(BUILD)/hostsim --scene examples/step_assembly/scene.json --script examples/step_assembly/script.txt \
	    --view $(BUILD)/step_assembly.html >/dev/null
	NODE_PATH=$(BUILD)/view/node_modules node tools/screenshot.js $(BUILD)/step_assembly.html docs/view.png \
	    ROD-ASSEMBLY/ROD

# Load, one placement, save and a whole hostsim run on plant scenes of BENCH_SIZES components
# (default 1k, 10k, 100k and 1M; the 1M scene needs about 3 GB), against the JSON library's own
# parse and dump; one table at the end (bench/bench.cpp).
# Then the STEP importer's figures (bench-import) and the 3D page's open time (bench-view).
bench: build
	nice $(BUILD)/bench/scale_bench
	$(MAKE) bench-import
	$(MAKE) bench-view

# The STEP importer's time beside OpenCASCADE's parse alone, on AS1 and on generated plants of
# 10,000 and 100,000 occurrences (tools/step_gen.cpp); one table (bench/import_bench.cpp). Then
# plants of 1,000, 3,000 and 10,000 distinct parts at --jobs 1 beside OpenCASCADE's plain way
# (read, document transfer, each part meshed), their wall time at --jobs 1 and 2, and the serial
# share.
bench-import: build
	nice $(BUILD)/bench/import_bench $(BUILD)/import/hostsim-import $(STEP_DATA) $(BUILD)
	nice $(BUILD)/bench/import_bench --distinct $(BUILD)/import/hostsim-import $(BUILD) 1000 3000 10000

# How long the 3D page takes to open in headless Chromium (WebGL in software): its script and
# its first frame, the best of three opens, on the 100,000-component plant (boxes), AS1 and S1
# with shapes, and 10,000 occurrences of 100 shapes; bytes per component and per triangle
# (bench/open_time.js).
bench-view: build
	NODE_PATH=$(BUILD)/view/node_modules nice node bench/open_time.js $(BUILD)/hostsim \
	    $(BUILD)/scene_gen $(BUILD)/import/hostsim-import $(STEP_DATA) $(BUILD)/bench-view 3

demo-step: demo-step-programs
	$(BUILD)/import/hostsim-import $(STEP_DATA)/as1.stp -o $(BUILD)/as1.json
	$(BUILD)/hostsim --scene $(BUILD)/as1.json --script examples/step_assembly/script.txt \
	    --save $(BUILD)/demo-step.saved.json --view $(BUILD)/demo-step.html
	@echo "The session in 3D: $(abspath $(BUILD)/demo-step.html)"

# In build-san, under AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer, every
# test again but those that run the same whatever the build (SANITIZE_ONCE: the docs' examples,
# the clone test, which builds its own copy, the layout checks and the gate's own tools, which
# read the sources and the test list, no program of the build); any report ends its process with a failure
# status, and a session case fails on any standard error it did not expect. The tests run the
# slowest first, by their times in $(BUILD) where it has them (tools/test-costs). The benchmarks,
# which no test runs, are not built there.
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_ONCE = ^(docs|clone|layout|gate)$$
sanitize-build: deps
	cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DHOSTSIM_BUILD_BENCHMARKS=OFF \
	    -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" \
	    -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build build-san -j2

sanitize: sanitize-build
	tools/test-costs build-san $(BUILD)
	cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	    ctest -j$(TEST_JOBS) --output-on-failure -LE '$(SANITIZE_ONCE)'

# The fuzz targets (fuzz/, clang and libFuzzer) in build-fuzz.
fuzz-build: deps
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j2

# Each target for FUZZ_SECONDS, its new inputs kept in build-fuzz/corpus, findings in
# build-fuzz/findings.
fuzz: fuzz-build
	for t in $(FUZZ_TARGETS); do \
	    mkdir -p build-fuzz/corpus/$$t build-fuzz/findings || exit 1; \
	    build-fuzz/fuzz_$$t build-fuzz/corpus/$$t fuzz/corpus/$$t -max_total_time=$(FUZZ_SECONDS) \
	        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$$t- \
	        || exit 1; \
	done

# Every input of the committed corpora run once.
fuzz-replay: fuzz-build
	for t in $(FUZZ_TARGETS); do \
	    build-fuzz/fuzz_$$t -close_fd_mask=3 fuzz/corpus/$$t/* || exit 1; \
	done

# After review: make accept CASES="names_edit menu_part" takes the actual files a failed case
# left in $(BUILD) (BUILD=build-san, build-win, ... for another build's).
accept:
	tests/accept --build $(BUILD) $(CASES)

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) build-san build-fuzz $(WIN_BUILD) dist
