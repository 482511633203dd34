# The README's two commands.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: demo test build setup clean

setup:
	bash scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo $(BUILD)

clean:
	rm -rf build

# A hand test of the print engine: preview, PDF, printer queue and text outputs.
.PHONY: prova-stampa
prova-stampa:
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS) --target prova-stampa
	@echo "$(BUILD)/src/app/prova-stampa/prova-stampa --video | --stampante <coda> | --pdf <file> | --testo <file> | --fissa <file>"
