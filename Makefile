# The README's commands.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: demo demo-pg demo-pg-postazione test test-pg build setup clean fuzz test-asan screens test-stress

setup:
	bash scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS)

# Offscreen first, then the forms tests once more on a private X display (scripts/test-xcb).
# The real-display run goes on when the offscreen one failed; the target fails if either did.
test: build
	esito=0; \
	(cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE xcb) || esito=1; \
	bash scripts/test-xcb $(BUILD) -j $(JOBS) || esito=1; \
	exit $$esito

# Not part of `make test`: every form of the program opened on the demo company on a private X
# display, one picture per form in $(BUILD)/screens/ for a person to look at before a release,
# and the road of a new user (Strada-*.png: each editor after Save, the card after posting and
# undo, every message of the road). The runs also list any text that does not show whole.
screens: build
	rm -rf $(BUILD)/screens && mkdir -p $(BUILD)/screens
	PLIMOR_SCREENSHOT_DIR=$(CURDIR)/$(BUILD)/screens bash scripts/test-xcb $(BUILD) -R '^test_app_(schermate|plimor)_xcb$$'
	@echo "Pictures in $(BUILD)/screens/"

# Not part of `make test`: the loader's fuzzer for FUZZ_SECONDS (default 10 minutes).
FUZZ_SECONDS ?= 600
fuzz:
	bash scripts/setup --fuzz
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS) --target fuzz_caricamento
	bash bench/fuzz/run build/fuzz $(FUZZ_SECONDS)

# Not part of `make test`: the whole suite built with AddressSanitizer and UBSan.
test-asan: setup
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	cd build/asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE xcb

# Not part of `make test`: the offscreen suite three times, the PostgreSQL suite, then the asan
# suite, with every core kept busy (scripts/test-stress).
test-stress: build
	bash scripts/test-stress --asan $(BUILD)

# The whole suite with every company database on one throw-away PostgreSQL server
# (scripts/pg-temp); a test that cannot reach it fails. The *_pg runs of `make test` are
# left out: here every test is one. So are the real-display runs of the forms tests, which
# `make test` has on its own display, and the tests that never ask for the database engine
# (label senza_db): they would run exactly as in `make test`.
test-pg: build
	cd $(BUILD) && PLIMOR_TEST_MOTORE=pg PLIMOR_TEST_PG_OBBLIGATORIO=1 QT_QPA_PLATFORM=offscreen \
		bash ../../scripts/pg-temp ctest --output-on-failure -j $(JOBS) -LE 'xcb|senza_db' -E '_pg$$'

demo: build
	bash scripts/demo $(BUILD)

# The demo company on a throw-away PostgreSQL server, stopped when the last menu that uses it
# closes. `make demo-pg-postazione DEMO=<folder>` (the folder `make demo-pg` prints) opens a
# further station's menu on the same company, from another terminal.
demo-pg: build
	bash scripts/pg-temp bash scripts/demo-pg $(BUILD)

demo-pg-postazione:
	PLIMOR_DEMO_TERMINALE=$(DEMO_TERMINALE) bash scripts/demo-pg --postazione "$(DEMO)" $(BUILD)

clean:
	rm -rf build

# A hand test of the print engine: preview, PDF, printer queue and text outputs.
.PHONY: prova-stampa
prova-stampa:
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS) --target prova-stampa
	@echo "$(BUILD)/src/app/prova-stampa/prova-stampa --video | --stampante <coda> | --pdf <file> | --testo <file> | --fissa <file>"
