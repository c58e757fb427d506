# make test: install what is missing (Debian, as root), configure, build, run every test.
# make demo: the same set-up, then an example session (DEMO=folder with scene.json, script.txt);
# the models as the session left them go to $(BUILD)/demo.saved.json.
BUILD ?= build
DEMO ?= examples/placement
PACKAGES = cmake g++ make libgtest-dev nlohmann-json3-dev libcli11-dev pkg-config

.PHONY: all deps build test demo sanitize accept clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "installing:" $$missing; \
	    if [ "$$(id -u)" != 0 ]; then echo "run as root to install them" >&2; exit 1; fi; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j2

test: build
	cd $(BUILD) && ctest --output-on-failure

demo: build
	$(BUILD)/hostsim --scene $(DEMO)/scene.json --script $(DEMO)/script.txt \
	    --save $(BUILD)/demo.saved.json

# Every test again in build-san, under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
sanitize: deps
	cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" \
	    -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build build-san -j2
	cd build-san && ctest --output-on-failure

# After review: make accept CASES="names_edit menu_part"
accept:
	tests/accept $(CASES)

clean:
	rm -rf $(BUILD) build-san
