# Commands:
#   make         builds the three plug-ins, their LV2 bundles (dist/lv2/<target>/velmorax.lv2/)
#                and the render tool into dist/, renders the demo into dist/demo/ and writes the
#                Debian packages into dist/ (make deb: only those)
#   make install   copies the desktop plug-in (VST 2.x and LV2) and the render tool from dist/
#                into $(DESTDIR)$(PREFIX)/lib/vst, lib/lv2 and bin (PREFIX: /usr/local);
#                make uninstall removes them; install-user and uninstall-user do the same in
#                ~/.vst, ~/.lv2 and ~/.local/bin
#   make pictures  draws the README's small pictures of the demo again, into docs/programs/
#   make test    builds and runs every test for all three targets (ARM under qemu-user), the
#                sanitizer and fuzz builds, and the packages' checks
# Run make and make test as yourself. They first install missing Debian packages (as root) or
# print the one line that names them and the sudo command to install them, and stop; make needs
# only what building takes, make test adds the test tools. Only make install and uninstall need
# root; make test's two whole-root package checks run only as root, and say so when skipped.
#
# Settings, given on the command line (make test JOBS=4) or in the environment:
#   JOBS         parallel compile and test jobs (default: the processors available)
#   PREFIX       where make install puts the files (default: /usr/local); DESTDIR goes before it
#   TREE_PREFIX  make test and test-<tree>: build/<prefix><tree> instead of build/<tree>, for a
#                private set of trees on a shared machine
# A build tree's own options (sanitizers, the Debian 11 roots' folder, ...) are listed at the top
# of CMakeLists.txt.

PLUGIN_TREES := x86_64 armhf arm64
TEST_TREES := $(PLUGIN_TREES) asan tsan fuzz packages
DIST := $(foreach arch,$(PLUGIN_TREES),dist/velmorax_$(arch).so)
# The LV2 bundle's folder name, from effect/velmorax_lv2.h.
LV2_BUNDLE := $(shell sh tools/lv2_identity.sh kVelmoraxLv2Bundle)
LV2_DIST := $(foreach arch,$(PLUGIN_TREES),dist/lv2/$(arch)/$(LV2_BUNDLE))
PREFIX ?= /usr/local
# What make install takes from dist/: the desktop files.
INSTALLED := dist/velmorax_x86_64.so dist/lv2/x86_64/$(LV2_BUNDLE) dist/velmorax_render \
             tools/render/velmorax_render.1

.PHONY: all plugins demo deb pictures test deps test-deps install uninstall install-user \
        uninstall-user $(addprefix test-,$(TEST_TREES))

all: plugins demo deb

deps:
	@tools/install-deps.sh build

test-deps:
	@tools/install-deps.sh test

# The native tree is built whole: the demo uses its tools. The render tool ships beside the
# desktop plug-in, where it looks for it first. The tests are left out of these trees until
# make test asks for them.
plugins: deps
	VELMORAX_TESTS=OFF tools/build-tree.sh x86_64
	VELMORAX_TESTS=OFF tools/build-tree.sh armhf velmorax velmorax_lv2_bundle
	VELMORAX_TESTS=OFF tools/build-tree.sh arm64 velmorax velmorax_lv2_bundle
	mkdir -p dist
	$(foreach arch,$(PLUGIN_TREES),cp build/$(arch)/velmorax_$(arch).so dist/ &&) true
	cp build/x86_64/velmorax_render dist/
	$(foreach arch,$(PLUGIN_TREES),rm -rf dist/lv2/$(arch) && mkdir -p dist/lv2/$(arch) && \
	    cp -R build/$(arch)/lv2/$(LV2_BUNDLE) dist/lv2/$(arch)/ &&) true
	@ls -l $(DIST) dist/velmorax_render $(LV2_DIST)

demo: plugins
	bash tools/demo/make_demo.sh build/x86_64 dist/demo

deb: plugins
	rm -f dist/*.deb
	tools/package/build-debs.sh dist

# After a change that moves the sound: the pictures are committed, so a fresh clone and a web
# view of the repository show them.
pictures: plugins
	bash tools/demo/make_demo.sh build/x86_64 dist/demo docs/programs

# Nothing is built here: run as root after make, these only copy.
install uninstall:
	PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)' tools/install.sh $@ system $(INSTALLED)

install-user uninstall-user:
	tools/install.sh $(@:-user=) user $(INSTALLED)

test: test-deps
	tools/run-tests.sh

# One tree at a time, for working on a single target; test-packages needs the three plain trees.
$(addprefix test-,$(TEST_TREES)): test-%: test-deps
	tools/run-tests.sh $*
