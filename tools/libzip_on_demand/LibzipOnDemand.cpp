// Every libzip function the tools call, defined here to load libzip on the
// first call and forward to it. A program linked with these objects keeps
// libzip (and OpenSSL's libcrypto behind it, thousands of symbols to bind)
// out of its start-up; only the work that needs libzip loads it.
#include <dlfcn.h>
#include <zip.h>

#include <stdexcept>
#include <string>

namespace {

// Returns the process's one libzip handle, opening it on the first call. The function-local static
// is initialised once, even when several threads call at the same time. If dlopen fails, the
// static stays null, and every later call throws again without retrying the load. RTLD_NOW binds
// all of libzip's symbols at load time, so a missing dependency fails here rather than partway
// through some later call.
void* libzip() {
  // Loaded once and never unloaded: the handle is fixed for the process.
  static void* const handle = ::dlopen(QEL_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  // dlerror may return null when it has no message, so a fixed text replaces it instead of
  // building a string from a null pointer.
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error(std::string("cannot load " QEL_LIBZIP_SONAME ": ") + (why != nullptr ? why : "unknown error"));
  }
  return handle;
}

// Looks the name up through libzip's handle, not the global scope. That search covers libzip and
// its dependencies, so it finds libzip's own zip_close rather than the forwarder of the same name
// defined below, which would otherwise call itself. Every lookup goes through libzip(), so a
// failed load surfaces as that load's exception.
template <class Function>
Function* function(const char* name) {
  void* symbol = ::dlsym(libzip(), name);
  if (symbol == nullptr) throw std::runtime_error(std::string(QEL_LIBZIP_SONAME " has no ") + name);
  // POSIX lets a dlsym result be converted to a function pointer. The Function type comes from
  // zip.h and must match libzip's real signature, since nothing checks it here.
  return reinterpret_cast<Function*>(symbol);
}

}  // namespace

// Each forwarder has the signature zip.h declares; FORWARD looks the
// function up once (a failed lookup throws and is tried again next time) and
// passes the arguments on.
#define FORWARD(name, ...)                                                   \
  static decltype(::name)* const forward = function<decltype(::name)>(#name); \
  return forward(__VA_ARGS__)

extern "C" {

// These extern "C" definitions carry libzip's own names and signatures, so the tools' calls link
// to them instead of to libzip. Each forwarder holds its own static pointer. The first zip_close
// call loads libzip and looks up zip_close, and later calls jump straight through the cached
// pointer. A lookup that throws leaves that static uninitialised.
int zip_close(zip_t* zip) { FORWARD(zip_close, zip); }
int zip_delete(zip_t* zip, zip_uint64_t index) { FORWARD(zip_delete, zip, index); }
void zip_discard(zip_t* zip) { FORWARD(zip_discard, zip); }
zip_error_t* zip_get_error(zip_t* zip) { FORWARD(zip_get_error, zip); }
int zip_error_code_zip(const zip_error_t* error) { FORWARD(zip_error_code_zip, error); }
void zip_error_fini(zip_error_t* error) { FORWARD(zip_error_fini, error); }
void zip_error_init(zip_error_t* error) { FORWARD(zip_error_init, error); }
void zip_error_set(zip_error_t* error, int zipError, int systemError) { FORWARD(zip_error_set, error, zipError, systemError); }
const char* zip_error_strerror(zip_error_t* error) { FORWARD(zip_error_strerror, error); }
zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
  FORWARD(zip_error_to_data, error, data, length);
}
int zip_fclose(zip_file_t* file) { FORWARD(zip_fclose, file); }
zip_int64_t zip_file_add(zip_t* zip, const char* name, zip_source_t* source, zip_flags_t flags) {
  FORWARD(zip_file_add, zip, name, source, flags);
}
int zip_file_extra_field_delete_by_id(zip_t* zip, zip_uint64_t index, zip_uint16_t id, zip_uint16_t which, zip_flags_t flags) {
  FORWARD(zip_file_extra_field_delete_by_id, zip, index, id, which, flags);
}
int zip_file_extra_field_set(zip_t* zip, zip_uint64_t index, zip_uint16_t id, zip_uint16_t which, const zip_uint8_t* data,
                             zip_uint16_t length, zip_flags_t flags) {
  FORWARD(zip_file_extra_field_set, zip, index, id, which, data, length, flags);
}
zip_int16_t zip_file_extra_fields_count_by_id(zip_t* zip, zip_uint64_t index, zip_uint16_t id, zip_flags_t flags) {
  FORWARD(zip_file_extra_fields_count_by_id, zip, index, id, flags);
}
const zip_uint8_t* zip_file_extra_field_get_by_id(zip_t* zip, zip_uint64_t index, zip_uint16_t id, zip_uint16_t which,
                                                  zip_uint16_t* length, zip_flags_t flags) {
  FORWARD(zip_file_extra_field_get_by_id, zip, index, id, which, length, flags);
}
zip_error_t* zip_file_get_error(zip_file_t* file) { FORWARD(zip_file_get_error, file); }
int zip_file_rename(zip_t* zip, zip_uint64_t index, const char* name, zip_flags_t flags) {
  FORWARD(zip_file_rename, zip, index, name, flags);
}
int zip_file_replace(zip_t* zip, zip_uint64_t index, zip_source_t* source, zip_flags_t flags) {
  FORWARD(zip_file_replace, zip, index, source, flags);
}
int zip_file_set_external_attributes(zip_t* zip, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system,
                                     zip_uint32_t attributes) {
  FORWARD(zip_file_set_external_attributes, zip, index, flags, system, attributes);
}
int zip_file_set_mtime(zip_t* zip, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
  FORWARD(zip_file_set_mtime, zip, index, mtime, flags);
}
zip_file_t* zip_fopen_index(zip_t* zip, zip_uint64_t index, zip_flags_t flags) { FORWARD(zip_fopen_index, zip, index, flags); }
zip_int64_t zip_fread(zip_file_t* file, void* data, zip_uint64_t length) { FORWARD(zip_fread, file, data, length); }
const char* zip_get_archive_comment(zip_t* zip, int* length, zip_flags_t flags) {
  FORWARD(zip_get_archive_comment, zip, length, flags);
}
const char* zip_get_name(zip_t* zip, zip_uint64_t index, zip_flags_t flags) { FORWARD(zip_get_name, zip, index, flags); }
zip_int64_t zip_get_num_entries(zip_t* zip, zip_flags_t flags) { FORWARD(zip_get_num_entries, zip, flags); }
// Even this call loads libzip, so asking only for the version string pulls libzip in like any
// other call. The empty argument list expands to a plain forward().
const char* zip_libzip_version() { FORWARD(zip_libzip_version); }
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
  FORWARD(zip_open_from_source, source, flags, error);
}
int zip_set_file_compression(zip_t* zip, zip_uint64_t index, zip_int32_t method, zip_uint32_t level) {
  FORWARD(zip_set_file_compression, zip, index, method, level);
}
zip_source_t* zip_source_buffer(zip_t* zip, const void* data, zip_uint64_t length, int freeIt) {
  FORWARD(zip_source_buffer, zip, data, length, freeIt);
}
void zip_source_free(zip_source_t* source) { FORWARD(zip_source_free, source); }
// The callback is passed on unchanged, so once the source is in use libzip calls the tool's
// function directly. Only calls into libzip go through this file.
zip_source_t* zip_source_function_create(zip_source_callback callback, void* userdata, zip_error_t* error) {
  FORWARD(zip_source_function_create, callback, userdata, error);
}
zip_int64_t zip_source_seek_compute_offset(zip_uint64_t offset, zip_uint64_t length, void* data, zip_uint64_t dataLength,
                                           zip_error_t* error) {
  FORWARD(zip_source_seek_compute_offset, offset, length, data, dataLength, error);
}
int zip_stat_index(zip_t* zip, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  FORWARD(zip_stat_index, zip, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) { FORWARD(zip_stat_init, stat); }
// The last forwarder: adding a libzip call to the tools needs a matching forwarder here, with
// zip.h's exact signature, or the program fails to link because libzip itself is not linked in.
const char* zip_strerror(zip_t* zip) { FORWARD(zip_strerror, zip); }

}  // extern "C"
