# make        build build/bin/uninstaller.exe (installs missing Debian packages first)
# make test   build and run every test under Wine
# make demo   remove a sandboxed demo install of Varn's Orbitune with the real program
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure test demo clean
all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@bash scripts/deps.sh

configure: deps
	@[ -f $(BUILD)/Makefile ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake

# Both end every process the harness started (wine server, programs left in the prefix, Xvfb),
# whatever the outcome.
test: all
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); rc=$$?; \
	  bash -c '. $(CURDIR)/scripts/wine-env.sh; wine_stop "$(abspath $(BUILD))/wine-test"' ; exit $$rc

demo: all
	@bash scripts/demo.sh $(BUILD); rc=$$?; \
	  bash -c '. $(CURDIR)/scripts/wine-env.sh; wine_stop "$(abspath $(BUILD))/wine-demo"' ; exit $$rc

clean:
	rm -rf $(BUILD)
