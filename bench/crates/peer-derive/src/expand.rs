//! The peer's derive on `proc_macro2` tokens, so that `peer-dump` runs it outside the compiler
//! too: the same impl ShadeCast emits, written the usual way. The input is parsed by the syntax
//! library, the variant structure, arms and constructors come from the derive-helper library, a
//! visitor detects type parameters and lifetimes, two folds rewrite the field types, and the impl
//! is quoted.
use std::collections::{HashMap, HashSet};

use proc_macro2::{Span, TokenStream, TokenTree};
use quote::{format_ident, quote, quote_spanned};
use syn::fold::{self, Fold};
use syn::parse::Parser;
use syn::punctuated::Punctuated;
use syn::visit::{self, Visit};
use syn::{
    parse_quote, Attribute, DeriveInput, Field, Ident, Lifetime, Token, Type, TypeParam,
    TypeParamBound, TypePath, WherePredicate,
};
use synstructure::{Structure, VariantInfo};

/// Each type parameter's name, with its replacement's name when it may borrow.
type MayBorrowMap = HashMap<Ident, Option<Ident>>;

const MAY_BORROW_MESSAGE: &str = "#[shadecast(may_borrow)] on the struct takes in a comma \
     separated list of type parameters, like so: `#[shadecast(may_borrow(A, B, C, D)]`";

/// The derive on a token stream: its impl, or the compile error the input earns. Panics on a
/// union, as ShadeCast does.
pub fn derive(input: TokenStream) -> TokenStream {
    let input: DeriveInput = match syn::parse2(input) {
        Ok(input) => input,
        Err(error) => return compile_error(error.span(), &error.to_string()),
    };
    derive_impl(&input)
}

fn derive_impl(input: &DeriveInput) -> TokenStream {
    let mut params: Vec<TypeParam> = input
        .generics
        .type_params()
        .map(|param| TypeParam {
            eq_token: None,
            default: None,
            ..param.clone()
        })
        .collect();
    let names: Vec<Ident> = params.iter().map(|param| param.ident.clone()).collect();
    let lifetimes = input.generics.lifetimes().count();
    let structure = Structure::try_new(input)
        .unwrap_or_else(|error| panic!("failed to create the variant structure: {error:?}"));
    let listed = match get_may_borrow_attr(&input.attrs) {
        Ok(listed) => listed,
        Err(span) => return compile_error(span, MAY_BORROW_MESSAGE),
    };
    let mut map = MayBorrowMap::new();
    for param in &mut params {
        let borrows = has_attr(&param.attrs, "may_borrow") || listed.contains(&param.ident);
        let replacement = borrows.then(|| {
            drop_sized_bound(param);
            let mut name = format_ident!("SCParamC{}", param.ident);
            name.set_span(param.ident.span());
            name
        });
        map.insert(param.ident.clone(), replacement);
    }
    let any_borrowing = map.values().any(Option::is_some);
    if lifetimes == 0 && !any_borrowing {
        copy_clone_impl(input, &params, &names, &structure)
    } else if lifetimes > 1 {
        let span = input
            .generics
            .lt_token
            .map_or_else(Span::call_site, |lt| lt.span);
        compile_error(
            span,
            "derive(ShadeCast) cannot have multiple lifetime parameters",
        )
    } else {
        borrowing_impl(input, params, &names, lifetimes, &structure, &map)
    }
}

/// Takes a borrowing parameter's bounds out and puts them back from the last, without `?Sized`.
fn drop_sized_bound(param: &mut TypeParam) {
    let mut bounds: Vec<TypeParamBound> = std::mem::take(&mut param.bounds).into_iter().collect();
    while let Some(bound) = bounds.pop() {
        let is_maybe_sized = matches!(&bound, TypeParamBound::Trait(bound)
            if matches!(bound.modifier, syn::TraitBoundModifier::Maybe(_))
                && bound.path.leading_colon.is_none()
                && bound.path.segments.len() == 1
                && bound.path.segments[0].ident == "Sized"
                && bound.path.segments[0].arguments.is_empty());
        if !is_maybe_sized {
            param.bounds.push(bound);
        }
    }
}

fn copy_clone_impl(
    input: &DeriveInput,
    params: &[TypeParam],
    names: &[Ident],
    structure: &Structure,
) -> TokenStream {
    let clones = structure
        .variants()
        .iter()
        .flat_map(VariantInfo::bindings)
        .any(|binding| has_attr(&binding.ast().attrs, "clone"));
    let (bound, body) = if clones {
        (quote!(Clone), quote!(this.clone()))
    } else {
        (quote!(Copy), quote!(*this))
    };
    let bounds: Vec<WherePredicate> = names
        .iter()
        .map(|name| parse_quote!(#name: #bound + 'static))
        .collect();
    let name = &input.ident;
    quote! {
        #[automatically_derived]
        impl<'sc, #(#params),*> shadecast::ShadeCast<'sc, #name<#(#names),*>> for #name<#(#names),*>
        where #(#bounds),*
        {
            fn shade_cast(this: &'sc Self) -> Self {
                #body
            }
        }
    }
}

fn borrowing_impl(
    input: &DeriveInput,
    mut params: Vec<TypeParam>,
    names: &[Ident],
    lifetimes: usize,
    structure: &Structure,
    map: &MayBorrowMap,
) -> TokenStream {
    let mut predicates: Vec<WherePredicate> = Vec::new();
    let arms = structure.each_variant(|variant| {
        variant.construct(|field, i| convert_field(field, i, map, &mut predicates))
    });
    let (result_lifetime, source_lifetime) = if lifetimes == 1 {
        (quote!('sc,), quote!('sc_inner,))
    } else {
        (quote!(), quote!())
    };
    let mut source_names = names.to_vec();
    for source_name in &mut source_names {
        if let Some(Some(replacement)) = map.get(source_name) {
            predicates
                .push(parse_quote!(#replacement: shadecast::ShadeCast<'sc_inner, #source_name>));
            params.push(parse_quote!(#replacement));
            *source_name = replacement.clone();
        }
    }
    let name = &input.ident;
    quote! {
        #[automatically_derived]
        impl<'sc, 'sc_inner, #(#params),*>
            shadecast::ShadeCast<'sc, #name<#source_lifetime #(#source_names),*>>
            for #name<#result_lifetime #(#names),*>
        where #(#predicates,)*
        {
            fn shade_cast(this: &'sc #name<#source_lifetime #(#source_names),*>) -> Self {
                match *this { #arms }
            }
        }
    }
}

/// The expression that converts the field at `position` of its variant, bound by reference as
/// `__binding_<position>`; adds the bound the conversion needs, if any.
fn convert_field(
    field: &Field,
    position: usize,
    map: &MayBorrowMap,
    predicates: &mut Vec<WherePredicate>,
) -> TokenStream {
    let binding = format_ident!("__binding_{}", position);
    if has_attr(&field.attrs, "clone") {
        return quote!(#binding.clone());
    }
    let result_type = replace_lifetime(&field.ty, custom_lt("'sc"));
    let source_type = replace_lifetime_and_type(&field.ty, custom_lt("'sc_inner"), map);
    let (mentions_type_param, mentions_borrow) = check_type_for_parameters(&field.ty, map);
    if mentions_type_param {
        let bound_from = if mentions_borrow {
            &source_type
        } else {
            &result_type
        };
        predicates.push(parse_quote!(#result_type: shadecast::ShadeCast<'sc, #bound_from>));
    }
    if mentions_type_param || mentions_borrow {
        quote!(<#result_type as shadecast::ShadeCast<'sc, #source_type>>::shade_cast(#binding))
    } else {
        quote!(*#binding)
    }
}

fn custom_lt(text: &str) -> Lifetime {
    Lifetime::new(text, Span::call_site())
}

fn replace_lifetime(ty: &Type, lifetime: Lifetime) -> Type {
    struct ReplaceLifetime(Lifetime);
    impl Fold for ReplaceLifetime {
        fn fold_lifetime(&mut self, _: Lifetime) -> Lifetime {
            self.0.clone()
        }
    }
    ReplaceLifetime(lifetime).fold_type(ty.clone())
}

fn replace_lifetime_and_type(ty: &Type, lifetime: Lifetime, map: &MayBorrowMap) -> Type {
    struct ReplaceLifetimeAndTy<'m> {
        lifetime: Lifetime,
        map: &'m MayBorrowMap,
    }
    impl Fold for ReplaceLifetimeAndTy<'_> {
        fn fold_lifetime(&mut self, _: Lifetime) -> Lifetime {
            self.lifetime.clone()
        }
        fn fold_type_path(&mut self, path: TypePath) -> TypePath {
            if path.qself.is_none() {
                if let Some(Some(replacement)) = bare_ident(&path).and_then(|i| self.map.get(i)) {
                    return parse_quote!(#replacement);
                }
            }
            fold::fold_type_path(self, path)
        }
    }
    ReplaceLifetimeAndTy { lifetime, map }.fold_type(ty.clone())
}

/// Whether `ty` names a type parameter, and whether it may hold a borrow (a lifetime other than
/// `'static`, or a parameter that may borrow).
fn check_type_for_parameters(ty: &Type, map: &MayBorrowMap) -> (bool, bool) {
    struct TypeVisitor<'m> {
        map: &'m MayBorrowMap,
        mentions_type_param: bool,
        mentions_borrow: bool,
    }
    impl<'ast> Visit<'ast> for TypeVisitor<'_> {
        fn visit_lifetime(&mut self, lifetime: &'ast Lifetime) {
            if lifetime.ident != "static" {
                self.mentions_borrow = true;
            }
            visit::visit_lifetime(self, lifetime);
        }
        fn visit_type_path(&mut self, path: &'ast TypePath) {
            if let Some(replacement) = bare_ident(path).and_then(|ident| self.map.get(ident)) {
                self.mentions_type_param = true;
                self.mentions_borrow |= replacement.is_some();
            }
            visit::visit_type_path(self, path);
        }
    }
    let mut visitor = TypeVisitor {
        map,
        mentions_type_param: false,
        mentions_borrow: false,
    };
    visitor.visit_type(ty);
    (visitor.mentions_type_param, visitor.mentions_borrow)
}

/// The identifier of a path of one segment, without a leading `::` or generic arguments.
fn bare_ident(path: &TypePath) -> Option<&Ident> {
    let path = &path.path;
    match path.segments.first() {
        Some(segment)
            if path.leading_colon.is_none()
                && path.segments.len() == 1
                && segment.arguments.is_empty() =>
        {
            Some(&segment.ident)
        }
        _ => None,
    }
}

/// Whether some attribute's argument list is exactly the identifier `name`.
fn has_attr(attrs: &[Attribute], name: &str) -> bool {
    attrs.iter().any(|attr| match argument_list(attr) {
        Some(arguments) => syn::parse2::<Ident>(arguments).map_or(false, |ident| ident == name),
        None => false,
    })
}

/// The names of the type's `may_borrow(...)` lists, or the span of the `#` of a malformed one.
fn get_may_borrow_attr(attrs: &[Attribute]) -> Result<HashSet<Ident>, Span> {
    let mut listed = HashSet::new();
    for attr in attrs {
        let Some(arguments) = argument_list(attr) else {
            continue;
        };
        let nested_list = |input: syn::parse::ParseStream| {
            let path = syn::Path::parse_mod_style(input)?;
            let group: proc_macro2::Group = input.parse()?;
            Ok((path, group))
        };
        let Ok((path, group)) = nested_list.parse2(arguments) else {
            continue;
        };
        if !path.is_ident("may_borrow") {
            continue;
        }
        let names = Punctuated::<Ident, Token![,]>::parse_terminated
            .parse2(group.stream())
            .map_err(|_| attr.pound_token.span)?;
        listed.extend(names);
    }
    Ok(listed)
}

/// The tokens between the delimiters of an attribute of the form `#[path(...)]`.
fn argument_list(attr: &Attribute) -> Option<TokenStream> {
    let mut tokens = attr.tokens.clone().into_iter();
    match (tokens.next(), tokens.next()) {
        (Some(TokenTree::Group(group)), None) => Some(group.stream()),
        _ => None,
    }
}

/// `::core::compile_error! { "message" }`, its head at `span`.
fn compile_error(span: Span, message: &str) -> TokenStream {
    quote_spanned!(span=> ::core::compile_error! { #message })
}
