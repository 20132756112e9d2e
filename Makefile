# make        build build/bin/uninstaller.exe and the libraries it needs, nothing else
#             (installs missing Debian packages first)
# make test   build everything (the tests, their programs, the benchmarks) and run every test under Wine
# make demo   remove a sandboxed demo install of Varn's Orbitune with the real program
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all everything deps configure test demo clean
all: configure
	cmake --build $(BUILD) -j $(JOBS) --target uninstaller

everything: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@bash scripts/deps.sh

configure: deps
	@[ -f $(BUILD)/Makefile ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# Both end every process the harness started (wine server, programs left in the prefix, Xvfb),
# whatever the outcome.
test: everything
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); rc=$$?; \
	  bash -c '. $(CURDIR)/scripts/wine-env.sh; wine_stop "$(abspath $(BUILD))/wine-test"' ; exit $$rc

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target uninstaller orbitune_demo_install wizard_walkthrough timeout_standin
	@bash scripts/demo.sh $(BUILD); rc=$$?; \
	  bash -c '. $(CURDIR)/scripts/wine-env.sh; wine_stop "$(abspath $(BUILD))/wine-demo"' ; exit $$rc

clean:
	rm -rf $(BUILD)
