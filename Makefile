# make run      installs what the programs need, builds them, and runs the whole
#               pipeline on the bundled sample export: refyears-convert,
#               refyears (the year form answered with 1900 to 2021) and
#               refyears-report; it ends with the path of the report page
# make test     installs the test tools too, builds with sanitizers, and runs
#               every test
# make install  builds and installs the programs and their man pages under
#               PREFIX (default /usr/local), staged under DESTDIR when given
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
SAMPLE = $(abspath $(BUILD))/sample
# The range make run answers the year form with: from 1900 (the centuries
# before hold a handful of citations) to three years before the newest papers
# of the sample (2024), whose last cited years are not yet fully cited.
SAMPLE_YEARS = 19002021

.PHONY: deps deps-tests build run test bench install clean

deps:
	@sh scripts/install-deps.sh programs

deps-tests:
	@sh scripts/install-deps.sh tests

build: deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DREFYEARS_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

run: build
	rm -rf $(SAMPLE) && mkdir -p $(SAMPLE)
	cp examples/sample-scopus.csv $(SAMPLE)/
	cd $(SAMPLE) && ../release/refyears-convert sample-scopus.csv
	@echo "refyears now asks for the range of years; make run answers 1900 to 2021:"
	cd $(SAMPLE) && printf '$(SAMPLE_YEARS)' | ../release/refyears
	cd $(SAMPLE) && ../release/refyears-report
	@echo
	@echo "The report page: $(SAMPLE)/report/index.html"

test: deps-tests
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFYEARS_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)/release --prefix "$(PREFIX)"

bench: build
	sh bench/run.sh $(BUILD)/release

clean:
	rm -rf $(BUILD)
