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

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	bash scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
