# make run   installs what is missing, builds, and runs refyears on examples/scopus.ris
# make test  installs what is missing, builds with sanitizers, and runs every test
# make install  builds and installs the programs and their man pages under
#               PREFIX (default /usr/local), staged under DESTDIR when given
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps build run test bench install clean

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DREFYEARS_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

run: build
	rm -rf $(BUILD)/sample && mkdir -p $(BUILD)/sample
	cp examples/scopus.ris $(BUILD)/sample/
	cd $(BUILD)/sample && ../release/refyears
	@echo "refyears finished; the files it wrote are in $(BUILD)/sample"

test: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFYEARS_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)/release --prefix "$(PREFIX)"

bench: build
	sh bench/run.sh $(BUILD)/release

clean:
	rm -rf $(BUILD)
