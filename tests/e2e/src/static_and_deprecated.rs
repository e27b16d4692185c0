//! Types that mix borrowed and `'static` data, and types that are deprecated: a SQL lexer's
//! keyword table, a log record with its error source, a registry of defaults, a protocol's old
//! message kinds. `'static` stays `'static` in the converted types, and the impl of a
//! deprecated type or variant builds under `deny(warnings)`.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::error::Error;

/// A SQL lexer's view: the words of the statement with the keyword each one matched, and the
/// keywords of the dialect, which are `'static`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Tokens<'a> {
    pub source: &'a str,
    pub words: Vec<(&'a str, &'static str)>,
    pub dialect: Cow<'a, [&'static str]>,
    pub first: Option<(Cow<'a, str>, &'static [u8])>,
}

/// A log record that keeps the error that caused it.
#[derive(ShadeCast)]
pub struct LogRecord<'a> {
    pub message: Cow<'a, str>,
    pub source: Option<&'a (dyn Error + 'static)>,
}

/// Settings with a default that lives in a `static`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Setting<'a, T: 'static> {
    pub name: &'a str,
    pub default: &'static T,
}

/// A whole message type kept for old peers.
#[deprecated(note = "use `Message`")]
#[derive(Debug, PartialEq, ShadeCast)]
pub struct LegacyMessage<'a>(pub &'a str);

/// A message kind that is on its way out.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Message<'a> {
    Text(Cow<'a, str>),
    #[deprecated(note = "send `Text`")]
    Raw(&'a [u8]),
    Ping,
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::fmt;

    static DIALECT: [&str; 3] = ["SELECT", "FROM", "WHERE"];

    #[test]
    fn static_data_stays_static_and_the_rest_points_into_the_source() {
        let source = String::from("select x from t");
        let owned: Tokens<'static> = Tokens {
            source: "select x from t",
            words: vec![("select", DIALECT[0]), ("from", DIALECT[1])],
            dialect: Cow::Owned(DIALECT.to_vec()),
            first: Some((Cow::Owned(source.clone()), b"kw")),
        };
        let view: Tokens<'_> = ShadeCast::shade_cast(&owned);
        assert_eq!(view, owned);
        let keyword: &'static str = view.words[0].1;
        assert!(std::ptr::eq(keyword, DIALECT[0]));
        assert!(
            matches!(view.dialect, Cow::Borrowed(words) if std::ptr::eq(words, &owned.dialect[..]))
        );
        let (text, bytes) = view.first.as_ref().unwrap();
        assert!(
            matches!(text, Cow::Borrowed(s) if std::ptr::eq(*s, owned.first.as_ref().unwrap().0.as_ref()))
        );
        assert_eq!(*bytes, b"kw");
    }

    #[derive(Debug)]
    struct Refused;

    impl fmt::Display for Refused {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("refused")
        }
    }

    impl Error for Refused {}

    #[test]
    fn an_error_source_with_a_static_object_bound() {
        let error = Refused;
        let owned = LogRecord {
            message: Cow::Owned(String::from("connect")),
            source: Some(&error),
        };
        let view: LogRecord<'_> = ShadeCast::shade_cast(&owned);
        assert!(matches!(view.message, Cow::Borrowed("connect")));
        let source = view.source.unwrap() as *const dyn Error as *const Refused;
        assert!(std::ptr::eq(source, &error));
    }

    static PORT: u16 = 8080;

    #[test]
    fn a_static_default() {
        let owned = Setting {
            name: "port",
            default: &PORT,
        };
        let view: Setting<'_, u16> = ShadeCast::shade_cast(&owned);
        let default: &'static u16 = view.default;
        assert!(std::ptr::eq(default, &PORT));
        assert!(std::ptr::eq(view.name, owned.name));
    }

    #[test]
    #[allow(deprecated)]
    fn deprecated_types_and_variants_convert() {
        let text = String::from("hello");
        let legacy = LegacyMessage(&text);
        let view: LegacyMessage<'_> = ShadeCast::shade_cast(&legacy);
        assert!(std::ptr::eq(view.0, text.as_str()));
        let raw = Message::Raw(text.as_bytes());
        let view: Message<'_> = ShadeCast::shade_cast(&raw);
        assert!(matches!(view, Message::Raw(bytes) if std::ptr::eq(bytes, text.as_bytes())));
        let ping: Message<'_> = ShadeCast::shade_cast(&Message::Ping);
        assert_eq!(ping, Message::Ping);
    }
}
