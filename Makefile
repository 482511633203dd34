# The README's commands.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: demo test build setup clean

setup:
	bash scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS)

# Offscreen first, then the forms tests once more on a private X display (scripts/test-xcb).
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE xcb
	bash scripts/test-xcb $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/src/app/ostrelole/ostrelole --demo --plimor $(BUILD)/src/app/plimor/plimor

clean:
	rm -rf build
