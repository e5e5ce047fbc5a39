// A record's members paired with the Java fields that hold them, written
// once and used both ways: put() appends the members as constructor
// arguments (the Java classes take their fields in the same order) and
// get() reads the fields into the members.
#pragma once

#include <jni.h>

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "jni/jni_objects.h"

namespace morvane::jni {

// How a value crosses between a Java field and a record member.
enum class Via {
    Int,          // an int field: an integral member at its own width, an
                  // enumeration whole
    Flag,         // a boolean field: the member holds 1 or 0
    Short,        // a short field
    Byte,         // a byte field
    LowByteEnum,  // an int field of which an enumeration takes the low byte
};

// One Java field (through its cache variable, filled at run time) and the
// record member it holds.
template <Via via, class Record, class Member>
struct Pair {
    jfieldID *field;
    Member Record::*member;

    void get(const Fields &f, Record &record) const {
        Member &m = record.*member;
        if constexpr (via == Via::Flag)
            m = static_cast<Member>(f.flag(*field));
        else if constexpr (via == Via::Short)
            m = static_cast<Member>(f.s(*field));
        else if constexpr (via == Via::Byte)
            m = static_cast<Member>(f.b(*field));
        else if constexpr (via == Via::LowByteEnum)
            set_enum(m, f.u8(*field));
        else if constexpr (std::is_enum_v<Member>)
            set_enum(m, f.i(*field));
        else
            m = static_cast<Member>(f.i(*field));
    }

    void put(Args &args, const Record &record) const {
        const Member &m = record.*member;
        if constexpr (via == Via::Flag)
            args.z(m);
        else if constexpr (via == Via::Short)
            args.s(static_cast<jshort>(m));
        else if constexpr (via == Via::Byte)
            args.b(static_cast<uint8_t>(m));
        else if constexpr (std::is_enum_v<Member>)
            args.i(enum_value(m));
        else
            args.i(static_cast<jint>(m));
    }
};

// Makes the pair of a field and a member crossing `via`:
// int_field(&morvane_x_field, &Record::x).
template <Via via>
struct PairOf {
    template <class Record, class Member>
    constexpr Pair<via, Record, Member> operator()(jfieldID *field, Member Record::*member) const {
        return {field, member};
    }
};
inline constexpr PairOf<Via::Int> int_field;
inline constexpr PairOf<Via::Flag> flag_field;
inline constexpr PairOf<Via::Short> short_field;
inline constexpr PairOf<Via::Byte> byte_field;
inline constexpr PairOf<Via::LowByteEnum> low_byte_enum_field;

// A constructor argument that no member holds: put() appends `value`,
// get() reads nothing.
template <Via via>
struct Fixed {
    jint value;

    template <class Record>
    void get(const Fields &, Record &) const {}

    template <class Record>
    void put(Args &args, const Record &) const {
        if constexpr (via == Via::Flag)
            args.z(static_cast<unsigned>(value));
        else
            args.i(value);
    }
};

constexpr Fixed<Via::Int> fixed_int(jint value) {
    return {value};
}
constexpr Fixed<Via::Flag> fixed_flag(bool value) {
    return {value ? 1 : 0};
}

// The pairs of one record, in the order of the Java constructor's
// arguments.
template <class Record, class... Pairs>
struct Members {
    using record_type = Record;

    std::tuple<Pairs...> pairs;

    // Reads the fields in order.
    void get(const Fields &f, Record &record) const {
        std::apply([&](const auto &...pair) { (pair.get(f, record), ...); }, pairs);
    }

    // Appends the members in order.
    Args &put(Args &args, const Record &record) const {
        std::apply([&](const auto &...pair) { (pair.put(args, record), ...); }, pairs);
        return args;
    }

    // The Java object of `type` made by `init` from the members alone.
    jobject build(JNIEnv *env, const Record &record, jclass type, jmethodID init) const {
        Args args;
        return put(args, record).build(env, type, init);
    }
};

template <class Record, class... Pairs>
constexpr Members<Record, Pairs...> members(Pairs... pairs) {
    return {{pairs...}};
}

}  // namespace morvane::jni
